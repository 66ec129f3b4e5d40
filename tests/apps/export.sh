#!/usr/bin/env bash
# export.sh SOURCE_DIR PROGRAM...
#
# Every program writes its animation as glTF with --export and the Khronos glTF validator
# (npm package gltf-validator, installed from tools/web's lock file into the build folder)
# finds no error and no warning in it:
#  - --export FILE.glb --seconds 2 --fps 10: status 0, nothing printed, a binary glTF;
#  - for the first program also FILE.gltf (JSON, its buffers embedded) and --export-floor;
#  - the engine also at its default length, one whole cycle of its motion;
#  - a file that cannot be written (a folder, a missing folder, a file-size limit as on a
#    full disk): status 1, one kivo: line, no file left behind;
#  - --export with --record: status 2, one kivo: line, nothing written;
#  - more samples than an export may hold (--seconds 1e9, --fps 1e6): status 2, one kivo:
#    line, no window and no file;
#  - Escape or closing the window while a long export runs: status 1, one kivo: line, no
#    file.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

source_dir=$1
shift
web="$APP_DIR/web"
if ! cmp -s "$source_dir/tools/web/package-lock.json" "$web/package-lock.json" ||
    [ ! -d "$web/node_modules/gltf-validator" ]; then
    mkdir -p "$web"
    cp "$source_dir/tools/web/package.json" "$source_dir/tools/web/package-lock.json" "$web/"
    (cd "$web" && npm ci --no-audit --no-fund >"$TMP/npm.log" 2>&1) ||
        { cat "$TMP/npm.log" >&2; rm -rf "$web/node_modules"; }
fi
# Without the registry the exports and their failures are still checked; the test then
# reports itself skipped, since the validator could not look at the files.
validator=yes
if [ ! -d "$web/node_modules/gltf-validator" ]; then
    validator=
    note "gltf-validator could not be installed: the exports are not validated"
fi
validate() { [ -z "$validator" ] || node "$source_dir/tools/web/validate.js" "$@"; }
# validate.js finds the package through NODE_PATH, beside the build's own copy.
export NODE_PATH="$web/node_modules"

start_xvfb 1280x1024
files=()
first=$1
for app in "$@"; do
    APP_ARGS=(--export "$app.glb" --seconds 2 --fps 10)
    start_app "$app"
    wait_exit 60
    expect_exit_zero "--export $app.glb"
    expect_silent
    [ "$(head -c 4 "$WORK/$app.glb")" = glTF ] || fail "$app.glb is not a binary glTF file"
    mv "$WORK/$app.glb" "$TMP/$app.glb"
    files+=("$TMP/$app.glb")
done

APP_ARGS=(--export "$first.gltf" --export-floor --seconds 1)
start_app "$first"
wait_exit 60
expect_exit_zero "--export $first.gltf --export-floor"
expect_silent
grep -q '"data:application/octet-stream;base64,' "$WORK/$first.gltf" ||
    fail "$first.gltf does not hold its buffer"
mv "$WORK/$first.gltf" "$TMP/$first.gltf"
files+=("$TMP/$first.gltf")

# A program whose motion repeats, exported at its default length: one whole cycle.
for app in "$@"; do
    [ "$app" = engine ] || continue
    APP_ARGS=(--export cycle.glb)
    start_app "$app"
    wait_exit 120
    expect_exit_zero "--export cycle.glb"
    expect_silent
    mv "$WORK/cycle.glb" "$TMP/$app-cycle.glb"
    files+=("$TMP/$app-cycle.glb")
done

validate "${files[@]}" || fail "the validator found errors or warnings"
[ -z "$validator" ] || note "ok: the validator finds no error and no warning in ${#files[@]} exports"

# Files that cannot be written.
trap '' XFSZ # inherited as ignored: under the size limit the write itself fails
for target in folder missing/x.glb limited.glb; do
    APP_PREFIX=()
    [ "$target" = limited.glb ] && APP_PREFIX=(prlimit --fsize=20000)
    APP_ARGS=(--export "$target" --seconds 1)
    start_app "$first"
    [ "$target" = folder ] && mkdir "$WORK/folder"
    wait_exit 60
    [ "$EXIT_STATUS" -eq 1 ] || fail "--export $target ended with status $(describe_status "$EXIT_STATUS")"
    expect_one_message "^kivo: cannot write $target: "
    [ ! -f "$WORK/$target" ] || fail "--export $target left a file behind"
done
APP_PREFIX=()

APP_ARGS=(--export x.glb --record frames)
start_app "$first"
wait_exit 60
[ "$EXIT_STATUS" -eq 2 ] || fail "--export with --record ended with status $(describe_status "$EXIT_STATUS")"
expect_one_message "^kivo: --export runs alone"
expect_no_files_written
for too_many in "--seconds 1e9" "--fps 1e6"; do
    read -ra extra <<<"$too_many"
    APP_ARGS=(--export x.glb "${extra[@]}")
    start_app "$first"
    wait_exit 10
    [ "$EXIT_STATUS" -eq 2 ] || fail "--export $too_many ended with status $(describe_status "$EXIT_STATUS")"
    expect_one_message "^kivo: --export: .* more than the 100000 an export may hold"
    expect_no_files_written
done

# A long export of the walker (many seconds of solving), ended by the user part-way.
for ending in escape close; do
    APP_ARGS=(--export long.glb --seconds 3000)
    start_app style_linkage
    find_window "Style LINKAGE [ESC to exit]"
    sleep 1
    if [ "$ending" = escape ]; then press_escape "$WID"; else "$REQUEST_CLOSE" "$WID"; fi
    wait_exit 20
    [ "$EXIT_STATUS" -eq 1 ] || fail "an export ended by $ending ended with status $(describe_status "$EXIT_STATUS")"
    expect_one_message "^kivo: long\.glb was not written: the program ended after [0-9]+ of 90001 samples$"
    expect_no_files_written
done
note "ok: export failures end with status 1 or 2 after one kivo: line, leaving no file"
if [ -z "$validator" ]; then
    echo "skipped: the exports were made but not validated (gltf-validator not installed)"
    exit 77
fi
