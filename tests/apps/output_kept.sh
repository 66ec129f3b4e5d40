#!/usr/bin/env bash
# output_kept.sh PROGRAM TEXGEN
#
# A write that fails keeps what stood at the name before. With the default SIGXFSZ (a
# file-size limit would kill a program that did not ignore it) and a limit far below a
# picture's size:
#  - --screenshot over an earlier file, and through a link to a file elsewhere, ends with
#    status 1 and one kivo: line; the earlier file, the link and the link's target are
#    untouched, and no half-written file is left beside them;
#  - --export likewise;
# without the limit, --screenshot through the link writes the link's target and keeps the
# link. kivo_texgen exits 1 with one kivo: line, its earlier images untouched, under the
# same limit and when its names lead to /dev/full.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 texgen=$2
trap - XFSZ
kept="$TMP/kept"
mkdir -p "$kept/elsewhere"

# A file's identity and contents, to compare before and after.
fingerprint() { stat -c '%F %s %Y' "$1"; sha256sum <"$1"; }
expect_nothing_beside() {
    local stray
    stray=$(find "$kept" -name '.*kivo-*' -print)
    [ -z "$stray" ] || fail "half-written files left: $stray"
}

start_xvfb 1280x1024
printf 'an earlier picture\n' >"$kept/shot.png"
printf 'an earlier export\n' >"$kept/out.glb"
printf 'the link leads here\n' >"$kept/elsewhere/target.txt"
ln -s elsewhere/target.txt "$kept/link.png"
before_shot=$(fingerprint "$kept/shot.png")
before_glb=$(fingerprint "$kept/out.glb")
before_target=$(fingerprint "$kept/elsewhere/target.txt")

APP_PREFIX=(prlimit --fsize=20000)
for args in "--screenshot $kept/shot.png|shot.png" "--screenshot $kept/link.png|link.png" \
    "--export $kept/out.glb --seconds 1|out.glb"; do
    read -ra APP_ARGS <<<"${args%|*}"
    start_app "$app"
    wait_exit 60
    [ "$EXIT_STATUS" -eq 1 ] || fail "${args%|*} over a size limit ended with status $(describe_status "$EXIT_STATUS")"
    expect_one_message "^kivo: .*${args#*|}.*File too large"
done
[ "$(fingerprint "$kept/shot.png")" = "$before_shot" ] || fail "the earlier picture changed"
[ "$(fingerprint "$kept/out.glb")" = "$before_glb" ] || fail "the earlier export changed"
[ "$(readlink "$kept/link.png")" = elsewhere/target.txt ] || fail "the link was replaced"
[ "$(fingerprint "$kept/elsewhere/target.txt")" = "$before_target" ] || fail "the link's target changed"
expect_nothing_beside
note "ok: failed writes kept the earlier file, the link and its target"

APP_PREFIX=()
APP_ARGS=(--screenshot "$kept/link.png")
start_app "$app"
wait_exit 60
expect_exit_zero "--screenshot through a link"
[ "$(readlink "$kept/link.png")" = elsewhere/target.txt ] || fail "writing through the link replaced it"
identify "$kept/elsewhere/target.txt" >/dev/null 2>&1 || fail "the link's target is not the picture"
expect_nothing_beside
note "ok: a picture written through a link lands at its target, the link kept"

# The generator: a whole set first, then the same folder under the limit and through links
# to /dev/full.
"$texgen" "$kept/images" >/dev/null 2>&1 || fail "kivo_texgen could not make its images"
sums=$(cd "$kept/images" && sha256sum -- *)
status=0
prlimit --fsize=20000 "$texgen" "$kept/images" >/dev/null 2>"$TMP/texgen.err" || status=$?
[ "$status" -eq 1 ] || fail "kivo_texgen under a size limit ended with status $(describe_status "$status")"
[ "$(wc -l <"$TMP/texgen.err")" -eq 1 ] && grep -q '^kivo: cannot write .*File too large$' "$TMP/texgen.err" ||
    fail "kivo_texgen under a size limit said: $(cat "$TMP/texgen.err")"
[ "$(cd "$kept/images" && sha256sum -- *)" = "$sums" ] || fail "kivo_texgen cut its earlier images"
expect_nothing_beside
mkdir "$kept/full"
for name in $(cd "$kept/images" && ls); do ln -s /dev/full "$kept/full/$name"; done
status=0
"$texgen" "$kept/full" >/dev/null 2>"$TMP/texgen.err" || status=$?
[ "$status" -eq 1 ] || fail "kivo_texgen writing to /dev/full ended with status $(describe_status "$status")"
[ "$(wc -l <"$TMP/texgen.err")" -eq 1 ] && grep -q '^kivo: cannot write .*No space left on device$' "$TMP/texgen.err" ||
    fail "kivo_texgen writing to /dev/full said: $(cat "$TMP/texgen.err")"
[ -c /dev/full ] || fail "/dev/full is no longer a device"
note "ok: kivo_texgen says when an image is not written whole, and keeps the earlier ones"
