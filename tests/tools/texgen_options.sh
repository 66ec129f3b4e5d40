#!/usr/bin/env bash
# texgen_options.sh TEXGEN: --help and -h show the usage line on stdout and end with 0;
# any other option is refused with the usage line and status 2; neither is ever taken
# for the output folder.
set -u
texgen=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
for option in --help -h; do
    out=$("$texgen" "$option" 2>err)
    status=$?
    [ "$status" -eq 0 ] || { echo "FAIL: texgen $option ended with $status"; exit 1; }
    grep -q "^usage: .*<output-folder>" <<<"$out" || { echo "FAIL: texgen $option printed \"$out\""; exit 1; }
    [ ! -s err ] || { echo "FAIL: texgen $option wrote to stderr"; exit 1; }
done
"$texgen" --bogus >out 2>err
status=$?
[ "$status" -eq 2 ] || { echo "FAIL: texgen --bogus ended with $status"; exit 1; }
grep -q "^usage: " err || { echo "FAIL: texgen --bogus did not show the usage line"; exit 1; }
left=$(ls -A | grep -v -x -e out -e err)
[ -z "$left" ] || { echo "FAIL: texgen made $left"; exit 1; }
echo "ok: --help and -h show the usage, --bogus is refused, no folder made"
