#!/usr/bin/env bash
# What a configure builds besides the library, and what it says when a tool is missing: the
# tests and benchmarks come on by themselves only when their tools are found; asked for and
# missing, the configure stops and names the Debian package to install. Configure only, in
# throw-away build folders.
# Usage: optional_parts.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
no_tools=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

# cached BUILD NAME: the value the configure settled on for NAME.
cached() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

# Each case: a name | the configure's extra arguments | "ok" or the text its error must hold |
# the settled KIVO_BUILD_TESTS and KIVO_BUILD_BENCH when it configures.
cases=(
    "no tools, nothing asked|${no_tools[*]}|ok|OFF OFF"
    "tools found, nothing asked||ok|ON ON"
    "tests asked, no GoogleTest|${no_tools[*]} -DKIVO_BUILD_TESTS=ON|install libgtest-dev|"
    "benchmarks asked, no Google Benchmark|${no_tools[*]} -DKIVO_BUILD_BENCH=ON|install libbenchmark-dev|"
    "tests left out although found|-DKIVO_BUILD_TESTS=OFF|ok|OFF ON"
    "fuzzing asked with g++|-DKIVO_FUZZ=ON -DCMAKE_CXX_COMPILER=g++|needs clang|"
)
n=0
failed=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name args expect settled <<<"$entry"
    n=$((n + 1))
    build="$work/$n"
    status=0
    # shellcheck disable=SC2086 # the arguments are meant to split into words
    cmake -S "$source_dir" -B "$build" $args >"$build.log" 2>&1 || status=$?
    if [ "$expect" = ok ]; then
        if [ "$status" -ne 0 ]; then
            tail -n 20 "$build.log"
            echo "FAIL: $name: the configure stopped"
            failed=1
            continue
        fi
        got="$(cached "$build" KIVO_BUILD_TESTS) $(cached "$build" KIVO_BUILD_BENCH)"
        if [ "$got" != "$settled" ]; then
            echo "FAIL: $name: tests and benchmarks $got, expected $settled"
            failed=1
            continue
        fi
        echo "ok: $name: tests and benchmarks $got"
    else
        # CMake wraps and indents an error's text: read it as one line.
        said=$(tr -s ' \n' '  ' <"$build.log" | grep -o "kivo: [^.]*" | head -n 1 |
            sed 's/ Call Stack.*//' || true)
        if [ "$status" -eq 0 ] || [[ "$said" != *"$expect"* ]]; then
            tail -n 20 "$build.log"
            echo "FAIL: $name: expected the configure to stop with a kivo: line saying '$expect'"
            failed=1
            continue
        fi
        echo "ok: $name: $said"
    fi
done
exit "$failed"
