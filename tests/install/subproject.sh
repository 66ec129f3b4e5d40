#!/usr/bin/env bash
# The library pulled into a user's own tree with add_subdirectory: the user's project builds
# with its own targets beside the library's, gets kivo::kivo and none of the library's tests,
# benchmarks, examples or demo programs, and its program, run from an unrelated folder,
# finds every image (a missing one would print a kivo: line; the program checks the body
# texture is loaded).
# Usage: subproject.sh SOURCE_DIR USER_PROJECT_DIR
set -euo pipefail
source_dir=$1
project=$2
source "$(dirname "$0")/need_display.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build="$work/build"

cmake -S "$project" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIVO_SOURCE_DIR="$source_dir" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; echo "FAIL: configure"; exit 1; }
cmake --build "$build" -j"$(nproc)" >"$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log"; echo "FAIL: build"; exit 1; }

targets=$(cmake --build "$build" --target help)
for unwanted in kivo_pure_tests kivo_gl_tests pose_bench frame_bench crank style_scratch; do
    if grep -qw "$unwanted" <<<"$targets"; then
        echo "FAIL: the user's build has the library's $unwanted"
        exit 1
    fi
done
echo "ok: no tests, benchmarks, examples or demo programs of the library"

elsewhere="$work/elsewhere"
mkdir "$elsewhere"
cd "$elsewhere"
"$build/apps/deep/outside" >out.txt 2>err.txt || { cat out.txt err.txt; echo "FAIL: outside"; exit 1; }
[ ! -s err.txt ] || { cat err.txt; echo "FAIL: outside printed on stderr"; exit 1; }
echo "ok: outside, run from an unrelated folder: $(cat out.txt)"
"$build/apps/deep/outside_old_paths" >out.txt 2>err.txt ||
    { cat out.txt err.txt; echo "FAIL: outside_old_paths"; exit 1; }
[ ! -s err.txt ] || { cat err.txt; echo "FAIL: outside_old_paths printed on stderr"; exit 1; }
echo "ok: outside_old_paths, written against the old include paths: $(cat out.txt)"
