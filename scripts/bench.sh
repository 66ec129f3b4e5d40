#!/usr/bin/env bash
# Runs the benchmarks and writes their figures to docs/performance/:
#   instructions.dat  instructions per frame over every thread (callgrind, instrumentation
#                     switched on around the measured frames only), and the main thread's share;
#   wall.dat          wall-clock ms per frame, each scene paired run by run with its yardstick
#                     (the same scene in hand-written lists, or the recording as first landed)
#                     and the median of the paired ratios;
#   startup.txt, startup-instructions.txt, pose.txt and the plot scaling.png.
# The scenes: the floor alone, style_scratch's frame, the gears (and their hand-written
# reference; near and far, with and without detail by size) and the walker, N Pushers on a
# grid for N = 10, 100, 1000 with the floor alone at each grid's camera, the hand-written
# reference of each, and each recording choice alone; list-memory.txt, what a gear's full and
# coarse lists hold; mechanism-files.txt, reading, building and rebuilding each example file
# and one of 1000 parts. Takes a few hours, most of it the 1000-Pusher frames under callgrind.
# Usage: bench.sh [--quick]   (--quick: no 1000-Pusher rows, fewer wall-clock pairs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
quick=0
# shellcheck source=bench-lib.sh
source "$here/bench-lib.sh"
[[ "${1:-}" == --quick ]] && quick=1
"$here/install-deps.sh" packages-demo.txt packages-xvfb.txt packages-test.txt packages-bench.txt
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target frame_bench pose_bench list_memory_bench \
    mechanism_file_bench kivo_textures

out="$root/docs/performance"
mkdir -p "$out"
cd "$root/build"
xrun() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; }

# "total main" instructions per frame: every thread's file summed, and thread 1's alone.
instructions() {
    local scene=$1 frames=$2 choices=$3 dir
    dir=$(mktemp -d)
    xrun valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes \
        --callgrind-out-file="$dir/cg" ./frame_bench "$scene" "$frames" "$choices" >/dev/null 2>&1
    local total main
    total=$(callgrind_total "$dir"/cg-*)
    main=$(callgrind_total "$dir"/cg-01)
    rm -rf "$dir"
    echo "$((total / frames)) $((main / frames))"
}

# Median over `pairs` runs of A's ms per frame, B's, and A/B measured back to back.
# SCENE:CHOICES -> CHOICES ("all" when none are given).
choice() { [[ "$1" == *:* ]] && echo "${1#*:}" || echo all; }
paired() {
    local a=$1 b=$2 frames=$3 pairs=$4
    for _ in $(seq "$pairs"); do
        local ta tb
        ta=$(xrun ./frame_bench "${a%%:*}" "$frames" "$(choice "$a")" | awk '{print $4}')
        tb=$(xrun ./frame_bench "${b%%:*}" "$frames" "$(choice "$b")" | awk '{print $4}')
        echo "$ta $tb"
    done | median3
}

choices="none strips floor blend shared baked clip all"
full=strips,floor,blend,shared,baked,clip,grouped,cull # every recording choice, no detail by size
sizes="10 100"
((quick)) || sizes="10 100 1000"
frames() { case $1 in *-1000) echo 1 ;; *-100) echo 1 ;; *) echo 2 ;; esac; }
{
    echo "# scene choices instructions_per_frame main_thread_per_frame"
    for scene in clear floor floor-line floor-tiles cartoon gears reference-gears walker; do
        echo "$scene all $(instructions "$scene" 2 all)"
    done
    # Every choice but culling: what the faces turned away cost.
    for scene in gears walker; do
        echo "$scene no-cull $(instructions "$scene" 2 strips,floor,blend,shared,baked,clip,grouped,bysize)"
    done
    echo "floor none $(instructions floor 2 none)"
    # Detail by size on screen left out (every gear at full detail), near and far.
    echo "gears-far all $(instructions gears-far 2 all)"
    for scene in gears gears-far; do echo "$scene $full $(instructions "$scene" 2 "$full")"; done
    for c in $choices; do echo "scratch $c $(instructions scratch 2 "$c")"; done
    echo "reference-1 all $(instructions reference-1 2 all)"
    for n in $sizes; do
        f=$(frames "grid-$n")
        echo "floor-$n none $(instructions "floor-$n" "$f" none)"
        echo "floor-$n all $(instructions "floor-$n" "$f" all)"
        echo "reference-$n all $(instructions "reference-$n" "$f" all)"
        list=$choices
        ((n == 1000)) && list="none all"
        for c in $list; do echo "grid-$n $c $(instructions "grid-$n" "$f" "$c")"; done
    done
} > "$out/instructions.dat"

pairs=9
((quick)) && pairs=5
{
    echo "# A B ms_per_frame_A ms_per_frame_B median_ratio_A_over_B"
    for n in 1 10 100 $( ((quick)) || echo 1000); do
        f=200
        ((n >= 100)) && f=20
        ((n >= 1000)) && f=4
        scene=grid-$n
        ((n == 1)) && scene=scratch
        echo "$scene:all reference-$n $(paired "$scene:all" "reference-$n" "$f" "$pairs")"
        echo "$scene:all $scene:none $(paired "$scene:all" "$scene:none" "$f" "$pairs")"
    done
    echo "scratch:all floor $(paired scratch:all floor 200 "$pairs")"
    echo "gears-far:all gears-far:$full $(paired gears-far:all "gears-far:$full" 200 "$pairs")"
} > "$out/wall.dat"

for _ in 1 2 3 4 5; do xrun ./frame_bench startup 0; done > "$out/startup.txt"
xrun ./list_memory_bench > "$out/list-memory.txt"
xrun ./mechanism_file_bench "$root" > "$out/mechanism-files.txt"
# The same start-up in instructions, split by where they go (inclusive counts).
xrun valgrind --tool=callgrind --callgrind-out-file=/tmp/kivo-callgrind.startup \
    ./frame_bench startup 0 >/dev/null 2>&1
callgrind_annotate --inclusive=yes --threshold=100 /tmp/kivo-callgrind.startup 2>/dev/null |
    awk '/PROGRAM TOTALS/ { gsub(",", "", $1); printf "%-44s %12d\n", "whole process", $1 }
         / \?\?\?:glfwInit \[/ { gsub(",", "", $1); printf "%-44s %12d\n", "glfwInit (window system)", $1 }
         / \?\?\?:glfwCreateWindow \[/ { gsub(",", "", $1); printf "%-44s %12d\n", "glfwCreateWindow (window and GL context)", $1 }
         /Ground.cpp:kivo::Ground::Ground\(int\) \[/ { gsub(",", "", $1); printf "%-44s %12d\n", "Ground (floor image and lists)", $1 }
         /Textures.cpp:kivo::loadMaterialSet\(int\) \[/ { gsub(",", "", $1); printf "%-44s %12d\n", "loadMaterialSet (four images)", $1 }
         /Pusher.cpp:kivo::Pusher::Pusher\(float, float\) \[/ { gsub(",", "", $1); printf "%-44s %12d\n", "Pusher (part lists)", $1 }
         /Stage.cpp:kivo::frameStep\(\) \[/ { gsub(",", "", $1); printf "%-44s %12d\n", "first frameStep (incl. shader compiles)", $1 }' \
    > "$out/startup-instructions.txt"
./bench/pose_bench --benchmark_min_time=0.2 > "$out/pose.txt" 2>/dev/null

# Cost per added Pusher: (grid-N - floor-N) / N, floor-N recorded the same way as grid-N (the
# reference scene draws the floor as recorded with every choice on).
awk '
    $1 ~ /^floor-[0-9]+$/ { split($1, p, "-"); fl[p[2] " " $2] = $3 }
    $1 ~ /^grid-/ && ($2 == "all" || $2 == "none") { split($1, p, "-"); g[p[2] " " $2] = $3 }
    $1 ~ /^reference-[0-9]+$/ { split($1, p, "-"); r[p[2]] = $3 }
    END { for (k in g) { split(k, q, " "); n = q[1];
            if (q[2] == "all") printf "%d %.3f %.3f %.3f\n", n, (g[k] - fl[n " all"]) / n / 1e6,
                (g[n " none"] - fl[n " none"]) / n / 1e6, (r[n] - fl[n " all"]) / n / 1e6 } }' \
    "$out/instructions.dat" | sort -n > /tmp/kivo-scaling.dat
gnuplot <<PLOT
set terminal pngcairo size 800,500
set output "$out/scaling.png"
set title "Instructions per added Pusher, every thread (callgrind)"
set xlabel "Pushers on the grid"
set ylabel "million instructions per added Pusher"
set logscale x
set key right top
set grid
plot "/tmp/kivo-scaling.dat" using 1:3 with linespoints title "as first recorded", \
     "" using 1:2 with linespoints title "recorded now", \
     "" using 1:4 with linespoints title "hand-written lists"
PLOT
echo "figures in $out"
