#!/usr/bin/env bash
# Fuzzes a loader for the given number of seconds (default 60) with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer: the texture loader (tga, the default),
# seeded with the generated images and the hand-made good and bad samples, or the
# mechanism file reader (mechanism), seeded with the example files and led by a dictionary
# of the files' keys. Findings land in build-fuzz/findings/ (or findings-mechanism/).
# Usage: fuzz.sh [SECONDS] [JOBS] [tga|mechanism]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
seconds=${1:-60}
jobs=${2:-1}
target=${3:-tga}
case "$target" in
tga | mechanism) ;;
*)
    echo "kivo: fuzz.sh: no fuzz target '$target' (tga or mechanism)" >&2
    exit 2
    ;;
esac
"$here/install-deps.sh" packages-demo.txt packages-xvfb.txt packages-fuzz.txt

build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKIVO_FUZZ=ON -DKIVO_BUILD_TESTS=OFF -DKIVO_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tga_fuzzer make_tga_seeds mechanism_fuzzer \
    kivo_textures

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=suppressions=$root/tests/fuzz/lsan.supp

if [ "$target" = mechanism ]; then
    corpus="$build/corpus-mechanism"
    mkdir -p "$corpus" "$build/findings-mechanism"
    cp "$root"/examples/files/*.yaml "$root"/tests/mechfile/files/*.yaml "$corpus/"
    cd "$build/findings-mechanism"
    exec xvfb-run -a -s "-screen 0 640x480x24 -noreset" "$build/tests/fuzz/mechanism_fuzzer" \
        "$corpus" -dict="$root/tests/fuzz/mechanism.dict" -max_total_time="$seconds" \
        -max_len=65536 -rss_limit_mb=4096 -timeout=30 -print_final_stats=1 \
        -jobs="$jobs" -workers="$jobs"
fi

corpus="$build/corpus"
mkdir -p "$corpus" "$build/findings"
cp "$build"/Textures/*.tga "$corpus/"
"$build/tests/fuzz/make_tga_seeds" "$corpus"
cd "$build/findings"
xvfb-run -a -s "-screen 0 640x480x24 -noreset" "$build/tests/fuzz/tga_fuzzer" "$corpus" \
    -max_total_time="$seconds" -max_len=1048576 -rss_limit_mb=4096 -print_final_stats=1 \
    -jobs="$jobs" -workers="$jobs"
