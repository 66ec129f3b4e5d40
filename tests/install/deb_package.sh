#!/usr/bin/env bash
# The Debian package as scripts/make-deb.sh makes it, read without installing it: its file
# name, its files (everything under /usr, the library's images where the library looks for
# them, a pkg-config file that finds them from the multiarch folder), and its dependencies
# (the run-time libraries and the development packages an outside build needs). Also: cpack
# refuses a build configured for another prefix, whose programs would miss their images.
# The whole install on a fresh machine is slow and needs root, so it is not run here.
# Usage: deb_package.sh SOURCE_DIR VERSION
set -euo pipefail
source_dir=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

KIVO_DEB_BUILD_DIR="$work/build" bash "$source_dir/scripts/make-deb.sh" >"$work/make.log" 2>&1 ||
    { tail -n 30 "$work/make.log"; fail "make-deb.sh"; }
deb="$work/build/kivo_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work/build"; fail "no $(basename "$deb")"; }
echo "ok: $(basename "$deb")"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for wanted in "usr/lib/$multiarch/libkivo.a" usr/include/kivo/stage/Stage.h \
    "usr/lib/$multiarch/cmake/kivo/kivoConfig.cmake" "usr/lib/$multiarch/pkgconfig/kivo.pc" \
    usr/share/kivo/Textures/Ground_Marble.tga usr/share/kivo/Textures/Material_Scratch.tga \
    usr/bin/style_scratch usr/bin/style_cartoon usr/bin/style_tiles usr/bin/style_gears \
    usr/bin/style_linkage usr/bin/kivo_texgen usr/share/doc/kivo/copyright \
    usr/share/doc/kivo/README.md usr/bin/kivo usr/share/kivo/examples/engine.yaml \
    usr/share/kivo/examples/walker.yaml usr/share/kivo/examples/fourbar.yaml \
    usr/share/kivo/examples/geartrain.yaml usr/include/kivo/mechfile/MechanismFile.h; do
    grep -qx "\./$wanted" <<<"$files" || fail "the package lacks /$wanted"
done
outside=$(grep -v '^\./usr/' <<<"$files" | grep -vx '\./' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
echo "ok: $(wc -l <<<"$files") entries, all under /usr"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# One package name a line: versions dropped, alternatives each on their own.
names=$(sed 's/ *([^)]*)//g; s/, /\n/g; s/ | /\n/g' <<<"$depends")
for wanted in libc6 libstdc++6 libglfw3 libglu1-mesa libx11-6 libyaml-cpp0.7 libegl1 libegl-mesa0 \
    libglfw3-dev libgl1-mesa-dev libglu1-mesa-dev libx11-dev libyaml-cpp-dev libimgui-dev; do
    grep -qxF "$wanted" <<<"$names" || fail "Depends lacks $wanted"
done
echo "ok: run-time libraries and development packages in Depends"
# The description names every program the package holds.
description=$(dpkg-deb -f "$deb" Description)
for program in $(grep -o '\./usr/bin/\(style_[a-z]*\|kivo\)$' <<<"$files" | xargs -n1 basename); do
    grep -q "$program" <<<"$description" || fail "the description does not name $program"
done
echo "ok: the description names every demo program"

# The library in the package looks for its images where the package puts them, and the
# pkg-config file, read in the unpacked tree, names folders that exist there.
root="$work/root"
dpkg-deb -x "$deb" "$root"
# The folder is given to the one file that looks for images (an optimised build keeps such
# a short string in its instructions, not as text to find in the library).
grep -rqsE 'KIVO_INSTALLED_DATA_DIR=\\?"/usr/share/kivo\\?"' \
    "$work/build/CMakeFiles/kivo.dir" "$work/build/build.ninja" ||
    fail "the library does not look for its images in /usr/share/kivo"
pc() { PKG_CONFIG_PATH="$root/usr/lib/$multiarch/pkgconfig" pkg-config "$@" kivo; }
[ -f "$(pc --variable=texturesdir)/Ground_Marble.tga" ] ||
    fail "pkg-config's texturesdir $(pc --variable=texturesdir) holds no images"
[ -f "$(pc --variable=libdir)/libkivo.a" ] ||
    fail "pkg-config's libdir $(pc --variable=libdir) holds no libkivo.a"
echo "ok: the images in /usr/share/kivo, pkg-config's folders found from the multiarch folder"

cmake -S "$source_dir" -B "$work/local" -DCMAKE_INSTALL_PREFIX=/usr/local -DKIVO_BUILD_TESTS=OFF \
    -DKIVO_BUILD_BENCH=OFF -DKIVO_BUILD_EXAMPLES=OFF >/dev/null
status=0
(cd "$work/local" && cpack -G DEB) >"$work/local.log" 2>&1 || status=$?
# CMake wraps and indents an error's text: read it as one line.
[ "$status" -ne 0 ] && tr -s ' \n' '  ' <"$work/local.log" |
    grep -q "kivo: a Debian package needs a build configured with -DCMAKE_INSTALL_PREFIX=/usr" ||
    { cat "$work/local.log"; fail "cpack made a package of a build for /usr/local"; }
echo "ok: cpack refuses a build for /usr/local"
