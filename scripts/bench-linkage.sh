#!/usr/bin/env bash
# The linkage solver's figures, written to docs/performance/linkage.txt:
#   - instructions per frame of the walker's solver alone (bench/linkage_bench, callgrind)
#     for 1, 2, 3, 6 and 30 pairs of legs, at speed 1: the cost should grow with the legs, no
#     faster; 30 pairs at speed 64 (20 solver steps a frame); a rocker held past its dead
#     point, at speed 1 and 64;
#   - the walker scene of the frame benchmark (style_linkage's frame at speed 1) under
#     callgrind, every thread counted, and the share of it spent in the solver
#     (LinkageModel::update, inclusive).
# Usage: bench-linkage.sh   (build folder: $KIVO_BUILD_DIR, or build/ in the checkout)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${KIVO_BUILD_DIR:-$root/build}
"$here/install-deps.sh" packages-demo.txt packages-xvfb.txt packages-test.txt packages-bench.txt
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target frame_bench linkage_bench kivo_textures
cd "$build"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
out="$root/docs/performance/linkage.txt"

# shellcheck source=bench-lib.sh
source "$here/bench-lib.sh"
{
    echo "# solver alone: pairs speed loops systems solves_per_frame instructions_per_frame"
    echo "# (pairs \"held\": the rocker held past its dead point)"
    for run in "1 120" "2 120" "3 120" "6 120" "30 60" "30 30 64" "held 120" "held 60 64"; do
        read -r pairs frames speed <<<"$run"
        speed=${speed:-1}
        valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$dir/l" \
            ./bench/linkage_bench "$pairs" "$frames" "$speed" >"$dir/l.out" 2>/dev/null
        read -r _ _ loops _ systems _ solves _ < "$dir/l.out"
        echo "$pairs $speed $loops $systems $solves $(($(callgrind_total "$dir/l") / frames))"
    done
    frames=30
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" valgrind --tool=callgrind \
        --instr-atstart=no --separate-threads=yes --callgrind-out-file="$dir/frame" \
        ./frame_bench walker "$frames" >/dev/null 2>&1
    all=$(callgrind_total "$dir"/frame-*)
    solver=$(callgrind_annotate --inclusive=yes "$dir/frame-01" 2>/dev/null |
        awk '/LinkageModel::update\(double\)/ && !done { gsub(",", "", $1); print $1; done = 1 }')
    echo "# walker frame (3 pairs, speed 1): instructions_per_frame solver_per_frame solver_share"
    awk -v a="$all" -v s="${solver:-0}" -v f="$frames" \
        'BEGIN { printf "%d %d %.4f\n", a / f, s / f, s / a }'
} > "$out"
cat "$out"
