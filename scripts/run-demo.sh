#!/usr/bin/env bash
# Installs what is missing, builds, and runs one demo program (default style_scratch).
# With a display it opens the window; without one the program draws its picture offscreen
# at 3 s of animation (no X server needed), saves it and ends, so a headless machine still
# shows the result.
# The build folder is $KIVO_BUILD_DIR, or build/ in the checkout.
# Usage: run-demo.sh [PROGRAM] [screenshot.png], where PROGRAM is one of the programs in
# apps/ or the examples in examples/ (given an unknown name, it lists them); kivo shows
# the engine's mechanism file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-style_scratch}
# Every program the build makes: apps/NAME.cpp and examples/NAME/main.cpp.
known=()
for file in "$here"/../apps/*.cpp "$here"/../examples/*/main.cpp; do
    name=$(basename "$file" .cpp)
    [[ $name == main ]] && name=$(basename "$(dirname "$file")")
    known+=("$name")
done
if [[ " ${known[*]} " != *" $program "* ]]; then
    echo "unknown program '$program'; the programs are: ${known[*]}" >&2
    exit 2
fi
shot=${2:-$PWD/$program.png}
[[ "$shot" = /* ]] || shot=$PWD/$shot

"$here/install-deps.sh" packages-demo.txt
build=${KIVO_BUILD_DIR:-$here/../build}
# A tree configured before (perhaps with the tests) is kept as it is.
[[ -f "$build/CMakeCache.txt" ]] || cmake -S "$here/.." -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIVO_BUILD_TESTS=OFF -DKIVO_BUILD_EXAMPLES=ON >/dev/null
# The kivo command's target is kivo_command (the library is kivo); it shows a file.
target=$program
arguments=()
if [[ $program == kivo ]]; then
    target=kivo_command
    arguments=("$(cd "$here/.." && pwd)/examples/files/engine.yaml")
fi
cmake --build "$build" -j"$(nproc)" --target "$target"
cd "$build"

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
    exec "./$program" "${arguments[@]}"
fi

# No display: the program draws its picture offscreen (EGL on Mesa's surfaceless platform;
# no X server needed) at 3 s of animation, saves it and ends.
echo "No display: drawing $program offscreen at 3 s and saving the picture to $shot"
"./$program" "${arguments[@]}" --screenshot "$shot" --at 3
echo "screenshot: $shot"
