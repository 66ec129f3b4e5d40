#!/usr/bin/env bash
# blender_export.sh PROGRAM LIBRARY_VIEW
#
# A program's glTF export as Blender shows it: PROGRAM --export writes the file (2 s at 10
# frames a second), then Blender (headless, its own glTF importer, blender_import.py)
# imports it, checks the meshes, images and animation it made against the file, and
# renders the parts at 0.5 s (sample 5, Blender's frame 12 at its 24 a second) with
# Cycles from the stage camera. The render is held against the library's own view of the
# parts at that time (LIBRARY_VIEW, from the same camera), as a person comparing the two
# would:
#  - the same silhouette: intersection over union of at least 0.98 (0.997 measured; the
#    poses one step, 0.1 s, off measured 0.93, the poses at 0 s 0.957);
#  - lit, not dark: the parts' mean brightness at least half the library's (1.1 times
#    measured), and no more near-black pixels on them than in the library's view plus
#    half a percent (0.1 % against 0.9 % measured; faces wound against their normals,
#    which Blender lights from behind, made 2.8 %);
#  - the same colours: the parts' mean chromaticity within 0.05 of the library's (0.016
#    measured; grey or white parts would be 0.17 off, worked out from the library's colour).
# The pictures are kept in SHOT_DIR. Without Blender, or with a Blender whose Python has
# no numpy, the test is skipped (77) saying how to get them.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 library_view=$2
seconds=2 fps=10 sample_time=0.5

if ! command -v blender >/dev/null; then
    echo "Blender is not installed: skipped (bash scripts/install-deps.sh packages-blender.txt" \
        "installs it from Debian: about 150 packages, 630 MB)"
    exit 77
fi

start_xvfb 1280x1024

export_app "$app" "$TMP/$app.glb" "$seconds" "$fps"

(cd "$WORK" && exec "$library_view" "$app" "$sample_time" "$TMP/mask.png" \
    "$TMP/library.png") >"$TMP/camera.txt" 2>"$TMP/view.err" ||
    fail "library_view failed: $(cat "$TMP/view.err")"
cp "$TMP/library.png" "$SHOT_DIR/$TEST_NAME-library-t$sample_time.png"

# Blender keeps its settings and caches under HOME: a private one leaves the user's alone.
mkdir -p "$TMP/home"
status=0
HOME="$TMP/home" blender --background --factory-startup --python-exit-code 1 \
    --python "$(dirname "$0")/blender_import.py" -- "$TMP/$app.glb" "$TMP/camera.txt" \
    "$sample_time" "$TMP/render.png" --samples 8 >"$TMP/blender.log" 2>&1 || status=$?
# Blender prints its importer's traceback without an ending newline: the script's lines
# are picked out wherever they start.
grep -oE '(ok|note|skipped|FAIL): .*|the file holds .*|rendered frame .*' "$TMP/blender.log"
if [ "$status" -eq 77 ]; then
    echo "(bash scripts/install-deps.sh packages-blender.txt installs it)"
    exit 77
fi
if [ "$status" -ne 0 ]; then
    tail -n 30 "$TMP/blender.log" >&2
    fail "Blender could not import or render the export (status $status)"
fi
[ -s "$TMP/render.png" ] || fail "Blender wrote no picture"
convert "$TMP/render.png" -background white -alpha remove \
    "$SHOT_DIR/$TEST_NAME-blender-t$sample_time.png" || fail "convert cannot read the render"

# share PICTURE [PICTURE -compose HOW -composite]: the mean of a black and white picture,
# the share of its pixels that are white.
share() { convert "$@" -format '%[fx:mean]' info:; }
# The silhouettes: Blender's from the render's alpha, the library's from its mask.
convert "$TMP/render.png" -alpha extract -threshold 50% "$TMP/blender-mask.pgm" &&
    convert "$TMP/mask.png" -colorspace gray -threshold 50% "$TMP/library-mask.pgm" &&
    convert "$TMP/blender-mask.pgm" "$TMP/library-mask.pgm" -compose multiply -composite \
        "$TMP/both.pgm" ||
    fail "convert cannot make the silhouettes"
both=$(share "$TMP/both.pgm")
either=$(share "$TMP/blender-mask.pgm" "$TMP/library-mask.pgm" -compose lighten -composite)
covered=$(share "$TMP/blender-mask.pgm")
expect "covered share of Blender's picture" "$covered" '>=' 0.005
expect "intersection over union with the library's silhouette" \
    "$(awk -v b="$both" -v e="$either" 'BEGIN {printf "%.6f", (e > 0 ? b / e : 0)}')" '>=' 0.98

# The two pictures where both show parts: mean colour, and the share of near-black pixels.
declare -A colour dark
for who in blender library; do
    picture=$TMP/render.png
    [ "$who" = library ] && picture=$TMP/library.png
    convert "$picture" -background white -alpha remove -alpha off "$TMP/$who.ppm" ||
        fail "convert cannot read $picture"
    colour[$who]=$(convert "$TMP/$who.ppm" "$TMP/both.pgm" -compose multiply -composite \
        -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info: |
        awk -v b="$both" '{printf "%.6f %.6f %.6f", $1 / b, $2 / b, $3 / b}')
    dark[$who]=$(share "$TMP/$who.ppm" -colorspace gray -threshold 15% -negate "$TMP/both.pgm" \
        -compose multiply -composite | awk -v b="$both" '{printf "%.6f", $1 / b}')
    note "$who: mean colour of the parts ${colour[$who]}, near-black share ${dark[$who]}"
done
# compare WHAT A_COLOUR B_COLOUR: the ratio of luminances or the distance of chromaticities.
compare() {
    awk -v what="$1" -v a="$2" -v b="$3" 'BEGIN {
        split(a, x, " "); split(b, y, " ")
        if (what == "brightness") {
            la = 0.2126 * x[1] + 0.7152 * x[2] + 0.0722 * x[3]
            lb = 0.2126 * y[1] + 0.7152 * y[2] + 0.0722 * y[3]
            printf "%.6f", (lb > 0 ? la / lb : 0)
        } else {
            sa = x[1] + x[2] + x[3]; sb = y[1] + y[2] + y[3]
            for (i = 1; i <= 3; ++i) d += (x[i] / sa - y[i] / sb) ^ 2
            printf "%.6f", sqrt(d)
        }
    }'
}
expect "the parts' brightness in Blender over the library's" \
    "$(compare brightness "${colour[blender]}" "${colour[library]}")" '>=' 0.5
expect "near-black share of the parts in Blender" "${dark[blender]}" '<=' \
    "$(awk -v d="${dark[library]}" 'BEGIN {printf "%.6f", d + 0.005}')"
expect "distance between the parts' mean chromaticities" \
    "$(compare chromaticity "${colour[blender]}" "${colour[library]}")" '<=' 0.05
