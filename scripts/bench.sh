#!/usr/bin/env bash
# Runs the benchmarks and writes their figures to docs/performance/: wall-clock
# milliseconds per frame (median of three runs) and instructions per frame (callgrind,
# counting only the frame loop), for each program's frame, its floor limit, a row of
# Pushers, immediate mode, start-up, and the pose maths per call. Takes about 20 minutes.
# Usage: bench.sh [--quick]   (--quick: fewer frames, no 1000-Pusher row)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
quick=0
[[ "${1:-}" == --quick ]] && quick=1
"$here/install-deps.sh" packages-demo.txt packages-test.txt packages-bench.txt
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target frame_bench pose_bench textures

out="$root/docs/performance"
mkdir -p "$out"
cd "$root/build"
xrun() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; }

# Median wall-clock ms per frame over three runs.
wall() {
    local scene=$1 frames=$2
    for _ in 1 2 3; do xrun ./frame_bench "$scene" "$frames" | awk '{print $4}'; done | sort -g | sed -n 2p
}

# Instructions per frame in the frame loop, and the share spent in our own code (the
# library is linked statically into frame_bench) rather than Mesa, GLFW, X or libc.
instructions() {
    local scene=$1 frames=$2 file=/tmp/kivo-callgrind.$1
    xrun valgrind --tool=callgrind --toggle-collect=runFrames --callgrind-out-file="$file" \
        ./frame_bench "$scene" "$frames" >/dev/null 2>&1
    callgrind_annotate --threshold=100 "$file" 2>/dev/null | awk -v frames="$frames" '
        /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
        /\[.*frame_bench\]$/ { gsub(",", "", $1); own += $1 }
        END { printf "%d %.3f\n", total / frames, 100 * own / total }'
}

small=200; cg=10
((quick)) && { small=60; cg=4; }
{
    echo "# scene wall_ms_per_frame instructions_per_frame own_code_percent parts"
    for scene in clear floor-line floor-marble floor-tiles cartoon scratch immediate \
        pushers-1 pushers-10 pushers-100 $( ((quick)) || echo pushers-1000); do
        n=${scene#pushers-}
        [[ "$scene" == pushers-* ]] || n=$([[ $scene == cartoon || $scene == scratch || $scene == immediate ]] && echo 1 || echo 0)
        frames=$small; cgframes=$cg
        ((n >= 100)) && { frames=20; cgframes=2; }
        ((n >= 1000)) && { frames=5; cgframes=1; }
        echo "  $scene" >&2
        instr=- own=-
        # A thousand Pushers take too long under callgrind; they get wall-clock figures only.
        ((n < 1000)) && read -r instr own < <(instructions "$scene" "$cgframes")
        echo "$scene $(wall "$scene" "$frames") $instr $own $((n * 5))"
    done
} > "$out/frames.dat"

for _ in 1 2 3 4 5; do xrun ./frame_bench startup 0; done > "$out/startup.txt"
# The same start-up in instructions, split by where they go (inclusive counts).
xrun valgrind --tool=callgrind --callgrind-out-file=/tmp/kivo-callgrind.startup \
    ./frame_bench startup 0 >/dev/null 2>&1
callgrind_annotate --inclusive=yes --threshold=100 /tmp/kivo-callgrind.startup 2>/dev/null |
    awk '/PROGRAM TOTALS/ { gsub(",", "", $1); printf "%-44s %12d\n", "whole process", $1 }
         / \?\?\?:glfwInit \[/ { gsub(",", "", $1); printf "%-44s %12d\n", "glfwInit (window system)", $1 }
         / \?\?\?:glfwCreateWindow \[/ { gsub(",", "", $1); printf "%-44s %12d\n", "glfwCreateWindow (window and GL context)", $1 }
         /Ground.cpp:Ground::Ground\(int\) \[/ { gsub(",", "", $1); printf "%-44s %12d\n", "Ground (floor image and lists)", $1 }
         /Textures.cpp:loadMaterialSet\(int\) \[/ { gsub(",", "", $1); printf "%-44s %12d\n", "loadMaterialSet (four images)", $1 }
         /Pusher.cpp:Pusher::Pusher\(float, float\) \[/ { gsub(",", "", $1); printf "%-44s %12d\n", "Pusher (part lists)", $1 }
         /Stage.cpp:frameStep\(\) \[/ { gsub(",", "", $1); printf "%-44s %12d\n", "first frameStep (incl. shader compiles)", $1 }' \
    > "$out/startup-instructions.txt"
./bench/pose_bench --benchmark_min_time=0.2 > "$out/pose.txt" 2>/dev/null

# Frame cost against the number of parts.
grep '^pushers-' "$out/frames.dat" > /tmp/kivo-scaling.dat
gnuplot <<PLOT
set terminal pngcairo size 800,500
set output "$out/scaling.png"
set title "Frame cost against number of parts (textured Pushers on the marble mirror floor)"
set xlabel "parts"
set ylabel "instructions per frame (millions)"
set y2label "wall-clock ms per frame"
set logscale x
set logscale y
set logscale y2
set ytics nomirror
set y2tics
set key left top
set grid
plot "/tmp/kivo-scaling.dat" using 5:(strcol(3) eq "-" ? NaN : \$3/1e6) with linespoints title "instructions (callgrind)", \
     "" using 5:2 axes x1y2 with linespoints title "wall-clock ms (median of 3)"
PLOT
echo "figures in $out"
