#!/usr/bin/env bash
# Installs the build into a scratch prefix, builds a tiny project against the installed
# package with find_package(kivo), and runs it on the current display.
# Usage: outside_project.sh BUILD_DIR PROJECT_DIR
set -euo pipefail
build=$1
project=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$project" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/build" >/dev/null
mkdir "$work/run"
ln -s "$work/prefix/share/kivo/Textures" "$work/run/Textures"
cd "$work/run"
"$work/build/outside"
