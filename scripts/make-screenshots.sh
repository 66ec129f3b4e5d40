#!/usr/bin/env bash
# Regenerates the README's screenshots in docs/screenshots/ from the built programs (the
# examples too), each in a private Xvfb, style_gears' glTF export as the page in tools/web
# shows it, and the animated style_scratch.gif and style_linkage.gif there. Run scripts/build.sh
# first (build folder: $KIVO_BUILD_DIR, or build/ in the checkout).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/docs/screenshots"
cd "${KIVO_BUILD_DIR:-$root/build}"
# Each program draws its own picture at 3 s of animation (--screenshot), the same on
# every run.
for program in style_scratch style_cartoon style_tiles style_gears style_linkage crank gears fourbar \
    engine "$@"; do
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        "./$program" --screenshot "$root/docs/screenshots/$(basename "$program").png" --at 3
done
# The kivo command showing the engine's mechanism file.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ./kivo "$root/examples/files/engine.yaml" \
    --screenshot "$root/docs/screenshots/kivo-engine.png" --at 3
# style_gears exported to glTF and shown by the page in tools/web in headless chromium.
"$root/scripts/install-web-deps.sh"
export_dir=$(mktemp -d)
trap 'rm -rf "$export_dir"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ./style_gears --export "$export_dir/style_gears.glb"
node "$root/tests/apps/browser_view.mjs" --web "$root/tools/web" --file "$export_dir/style_gears.glb" \
    --page-shot "$root/docs/screenshots/style_gears-browser.png"
# Under Xvfb like the pictures above, whatever display this runs on.
env -u DISPLAY "$root/scripts/record.sh" "$root/build/style_scratch" \
    "$root/docs/screenshots/style_scratch.gif" --seconds 3 --fps 15 --width 320
env -u DISPLAY "$root/scripts/record.sh" "$root/build/style_linkage" \
    "$root/docs/screenshots/style_linkage.gif" --seconds 3 --fps 10 --width 280
