#!/usr/bin/env bash
# The linkage solver's figures, written to docs/performance/linkage.txt:
#   - instructions per frame of the walker's solver alone (bench/linkage_bench, callgrind)
#     for 1, 2, 3 and 6 pairs of legs, at speed 1: the cost should grow with the legs, no
#     faster;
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
cmake --build "$build" -j2 --target frame_bench linkage_bench textures
cd "$build"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
out="$root/docs/performance/linkage.txt"

# shellcheck source=bench-lib.sh
source "$here/bench-lib.sh"
{
    echo "# solver alone: pairs loops systems solves_per_frame instructions_per_frame"
    frames=120
    for pairs in 1 2 3 6; do
        valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$dir/l$pairs" \
            ./bench/linkage_bench "$pairs" "$frames" >"$dir/l$pairs.out" 2>/dev/null
        read -r _ _ loops _ systems _ solves _ < "$dir/l$pairs.out"
        echo "$pairs $loops $systems $solves $(($(callgrind_total "$dir/l$pairs") / frames))"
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
