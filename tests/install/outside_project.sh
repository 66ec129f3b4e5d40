#!/usr/bin/env bash
# The library configured for a prefix the plain way (nothing asked for, and no GoogleTest or
# Google Benchmark on the machine), built and installed there, then used from outside as
# check_installed.sh does.
# Usage: outside_project.sh SOURCE_DIR PROJECT_DIR
set -euo pipefail
source_dir=$1
project=$2
source "$(dirname "$0")/need_display.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

# The plain configure of the README on a machine without GoogleTest and Google Benchmark:
# installing the library must not need its test tools.
cmake -S "$source_dir" -B "$work/lib" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$work/lib" -j"$(nproc)" >/dev/null
cmake --install "$work/lib" >/dev/null

bash "$(dirname "$0")/check_installed.sh" "$prefix" "$project"
