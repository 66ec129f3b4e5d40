#!/usr/bin/env bash
# run-demo.sh names every program the build makes when given one it does not know, and
# ends with status 2 before installing or building anything.
# Usage: run_demo_names.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
status=0
said=$(bash "$source_dir/scripts/run-demo.sh" no_such_program 2>&1) || status=$?
[[ $status -eq 2 ]] || { echo "FAIL: status $status, not 2"; exit 1; }
for file in "$source_dir"/apps/*.cpp "$source_dir"/examples/*/main.cpp; do
    name=$(basename "$file" .cpp)
    [[ $name == main ]] && name=$(basename "$(dirname "$file")")
    [[ " ${said##*: } " == *" $name "* ]] || { echo "FAIL: $name not listed in: $said"; exit 1; }
done
[[ $(wc -l <<<"$said") -eq 1 ]] || { echo "FAIL: more than one line: $said"; exit 1; }
echo "ok: $said"
