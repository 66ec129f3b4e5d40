# shellcheck shell=bash
# Helpers the benchmark scripts share (sourced).

# Medians of the columns A, B and of the ratio A/B, one pair "A B" per input line.
median3() {
    local f m col
    f=$(mktemp)
    awk '{printf "%s %s %.4f\n", $1, $2, $1 / $2}' >"$f"
    m=$((($(wc -l <"$f") + 1) / 2))
    for col in 1 2 3; do cut -d" " -f$col "$f" | sort -g | sed -n "${m}p"; done | paste -sd" "
    rm -f "$f"
}

# Sums the "totals:" of every callgrind file given (one per thread with --separate-threads).
callgrind_total() {
    local t=0 n f
    for f in "$@"; do
        n=$(awk '/^totals:/ {print $2}' "$f")
        t=$((t + ${n:-0}))
    done
    echo "$t"
}

# Installs what the frame benchmark needs, builds it in $build (release with debug
# information) and moves there; $dir is a temporary folder removed at exit. Needs $here
# (the scripts' folder), $root and $build.
prepare_frame_bench() {
    "$here/install-deps.sh" packages-demo.txt packages-xvfb.txt packages-test.txt packages-bench.txt
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_BUILD_BENCH=ON >/dev/null
    cmake --build "$build" -j"$(nproc)" --target frame_bench kivo_textures
    cd "$build"
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
}

# Runs a command in a window of its own under Xvfb.
windowed() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; }
