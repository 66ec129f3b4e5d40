#!/usr/bin/env bash
# browser_export.sh PROGRAM LIBRARY_VIEW WEB_DIR
#
# A program's glTF export as a web page shows it: PROGRAM --export writes the file (2 s at
# 10 frames a second), then browser_view.mjs opens it in headless chromium with the page
# in WEB_DIR (tools/web) and checks that it loads without errors, that it plays, and that
# its silhouette at sample 7 (0.7 s), seen with the stage camera, matches the parts'
# silhouette in the library's own view at that time (LIBRARY_VIEW, from the same camera)
# with intersection over union of at least 0.98. Right poses measured 0.999 for the gears
# and the pusher and 0.998 for the walker; poses one step (0.1 s) off measured 0.93 for
# the gears and 0.85 for the pusher, and the gears half a second off 0.957, which 0.95
# would let through.
#
# It then checks that a person sees the same colours: the page lights the file as the
# library's window does (one light from the eye, GL's ambient), and each part's mean
# colour where both pictures show it, whole and in 16-pixel cells, must be within 25 % of
# the library's, in the channel furthest off. Right exports measured at most 13.6 % for a
# whole part and 16.1 % for a cell, the page coming out brighter on faces square to the
# light, which GL clamps before the texture and three.js does not (about 17 % by their
# formulas). Triangles wound against their normals, which the page lights from behind
# with the ambient alone, darkened 3 of the gears' 15 parts compared, 2 of the pusher's 5
# and all 63 of the walker's: 32 % to 82 % off as whole parts, 82 % to 84 % in each
# program's worst cell. The pictures are kept in SHOT_DIR.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 library_view=$2 web_dir=$3
seconds=2 fps=10 sample=7
sample_time=$(awk -v k="$sample" -v f="$fps" 'BEGIN {print k / f}')

for tool in node:nodejs chromium:chromium; do
    command -v "${tool%%:*}" >/dev/null || fail "missing ${tool%%:*} (Debian package ${tool#*:})"
done
if [ ! -d "$web_dir/node_modules/three" ]; then
    # scripts/install-web-deps.sh has said why (no npm registry): nothing to test with.
    echo "the page's node packages are not installed (npm ci in $web_dir): skipped"
    exit 77
fi

start_xvfb 1280x1024

export_app "$app" "$TMP/$app.glb" "$seconds" "$fps"

# The library's view, from the same kind of working folder (the images are found there).
(cd "$WORK" && exec "$library_view" "$app" "$sample_time" "$TMP/mask.png" \
    "$TMP/library.png" "$TMP/parts.png") >"$TMP/camera.txt" 2>"$TMP/view.err" ||
    fail "library_view failed: $(cat "$TMP/view.err")"
cp "$TMP/library.png" "$SHOT_DIR/$TEST_NAME-library-t$sample_time.png"
cp "$TMP/parts.png" "$SHOT_DIR/$TEST_NAME-library-parts-t$sample_time.png"
note "library's camera: $(tr '\n' ' ' <"$TMP/camera.txt")"

node "$(dirname "$0")/browser_view.mjs" --web "$web_dir" --file "$TMP/$app.glb" \
    --camera "$TMP/camera.txt" --mask "$TMP/mask.png" --times "0,1" --sample "$sample_time" \
    --seconds "$seconds" --fps "$fps" --min-iou 0.98 --shots "$SHOT_DIR/$TEST_NAME" \
    --picture "$TMP/library.png" --parts "$TMP/parts.png" --max-shade-difference 0.25 \
    --page-shot "$SHOT_DIR/$TEST_NAME-page.png" ||
    fail "the export does not show as it should in the browser"
