#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs the test suite there; any sanitizer report fails its test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
"$here/install-deps.sh" packages-demo.txt packages-xvfb.txt packages-test.txt
"$here/install-web-deps.sh"
build="$root/build-sanitize"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# SolveSpace's solver library allocates through its own mimalloc, which warns on standard
# error under AddressSanitizer (its aligned mappings are refused and it falls back); the
# programs' tests expect a normal run to print nothing.
export MIMALLOC_SHOW_ERRORS=0
export LSAN_OPTIONS=suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0
cd "$build"
run() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j"$(nproc)" "$@"; }
# In-process tests, with leak checking. LeakSanitizer's exit-time scan races with the
# renderer's threads and its tracer now and then dies with a signal ("LeakSanitizer has
# encountered a fatal error"); a real leak or memory error fails every time, so a test may
# run up to five times before it counts as failed (three in a row were seen
# with both cores busy).
ASAN_OPTIONS=detect_leaks=1:exitcode=86 run -LE "install|apps|soak" --repeat until-pass:5
# Whole programs: Mesa unloads its driver when the window system closes, so leaks it
# keeps cannot be traced to a module at exit; every other sanitizer check stays on.
ASAN_OPTIONS=detect_leaks=0:exitcode=86 run -L apps
# The install label builds and runs outside this tree and the soak is a long run; both
# are covered by the plain run.
