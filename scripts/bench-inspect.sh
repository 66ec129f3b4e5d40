#!/usr/bin/env bash
# What the inspector costs a frame, written to docs/performance/inspect.txt: instructions per
# frame, every thread counted (callgrind; llvmpipe rasterizes in threads of its own), of
# style_gears' and style_linkage's frames in a window (Xvfb), plain, with one pick a frame
# at the window's centre (GL's selection), and with the inspector shown (a part picked, the
# pointer hovering: a pick, the outlines, the samples and the panel), each as a ratio to
# the plain frame; and the wall-clock ms per frame of the same, the three run one after
# another 7 times: medians of each and of the per-round ratios.
# Usage: bench-inspect.sh   (build folder: $KIVO_BUILD_DIR, or build/ in the checkout)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${KIVO_BUILD_DIR:-$root/build}
# shellcheck source=bench-lib.sh
source "$here/bench-lib.sh"
prepare_frame_bench
out="$root/docs/performance/inspect.txt"

instructions() { # MODE: plain, pick or inspector
    rm -f "$dir"/cg-*
    windowed env KIVO_BENCH_INSPECT="$1" valgrind --tool=callgrind --instr-atstart=no \
        --separate-threads=yes --callgrind-out-file="$dir/cg" ./frame_bench "$scene" 4 \
        >/dev/null 2>&1
    echo $(($(callgrind_total "$dir"/cg-*) / 4))
}
ms() { # MODE
    windowed env KIVO_BENCH_INSPECT="$1" ./frame_bench "$scene" "$frames" | awk '{print $4}'
}
median() { sort -g | sed -n 4p; } # of 7
{
    echo "# scene what plain pick inspector pick/plain inspector/plain"
    for scene in gears walker; do
        frames=200
        [[ $scene == walker ]] && frames=60
        p=$(instructions plain) k=$(instructions pick) i=$(instructions inspector)
        echo "$scene instructions-per-frame $p $k $i $(awk -v p="$p" -v k="$k" -v i="$i" \
            'BEGIN {printf "%.4f %.4f", k / p, i / p}')"
        for _ in 1 2 3 4 5 6 7; do echo "$(ms plain) $(ms pick) $(ms inspector)"; done >"$dir/ms"
        echo "$scene ms-per-frame $(for c in 1 2 3; do cut -d' ' -f$c "$dir/ms" | median; done |
            paste -sd' ') $(awk '{print $2 / $1}' "$dir/ms" | median) $(awk '{print $3 / $1}' \
            "$dir/ms" | median)"
    done
} >"$out"
cat "$out"
