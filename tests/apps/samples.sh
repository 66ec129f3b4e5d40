#!/usr/bin/env bash
# samples.sh KIVO FOURBAR_FILE PAIR_FILE
#
# --select and --samples as a user runs them, with no display (drawn offscreen):
#  - a joint picked by the name its file gives it ("tip"), through a 6 s recording at 30 a
#    second: a row for every frame from t = 0 to the last, its columns named after it, its
#    places on the joint's path (the same rows from the export of the same 6 s);
#  - the 12:36 gear pair: the pinion's and the wheel's angle columns, unwrapped, turn in the
#    ratio -12/36 to 1e-9 between every two rows;
#  - a name that matches nothing: status 2 at once, the nearest names, no folder made.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

kivo=$1 fourbar=$2 pair=$3
run() {
    (cd "$TMP" && env -u DISPLAY "$kivo" "$@") >"$TMP/out" 2>"$TMP/err"
}

run "$fourbar" --record rec --size 160x120 --fps 30 --seconds 6 --select tip --samples tip.csv ||
    fail "the recording with --select tip failed: $(cat "$TMP/err")"
[ -s "$TMP/err" ] && fail "kivo wrote to stderr: $(cat "$TMP/err")"
awk -F, '
    NR == 1 { if ($0 != "time,tip x,tip y,tip z,tip speed,tip acceleration") exit 2; next }
    { t[NR - 1] = $1 }
    END {
        if (NR - 1 != 180) { print "rows " NR - 1; exit 1 }
        if (t[1] != 0) { print "first time " t[1]; exit 1 }
        for (i = 2; i <= 180; i++)
            if (t[i] - t[i - 1] < 0.0333 || t[i] - t[i - 1] > 0.0334) { print "step at " i; exit 1 }
        if (t[180] < 5.96) { print "last time " t[180]; exit 1 }
    }' "$TMP/tip.csv" || fail "tip.csv is not every frame of 6 s: $(head -2 "$TMP/tip.csv")"
note "ok: --select tip gave 180 rows from t = 0 to $(tail -1 "$TMP/tip.csv" | cut -d, -f1)"
run "$fourbar" --export tip.glb --fps 30 --seconds 6 --select four-bar/tip --samples export.csv ||
    fail "the export with --select four-bar/tip failed: $(cat "$TMP/err")"
# The export's samples are the recording's frames, and one more at its end (k = 0 .. 180).
head -181 "$TMP/export.csv" | cut -d, -f1-4 >"$TMP/a"
cut -d, -f1-4 "$TMP/tip.csv" >"$TMP/b"
cmp -s "$TMP/a" "$TMP/b" || fail "the export's places differ from the recording's"
[ "$(wc -l <"$TMP/export.csv")" -eq 182 ] || fail "the export's samples: $(wc -l <"$TMP/export.csv") lines"
note "ok: the export's samples are the recording's places, and its last step"

for gear in pinion wheel; do
    run "$pair" --record "rec-$gear" --size 160x120 --fps 30 --seconds 6 --select "$gear" \
        --samples "$gear.csv" ||
        fail "the recording with --select $gear failed: $(cat "$TMP/err")"
done
head -1 "$TMP/wheel.csv" | grep -q ',wheel angle$' || fail "no angle column: $(head -1 "$TMP/wheel.csv")"
paste -d, "$TMP/pinion.csv" "$TMP/wheel.csv" | awk -F, '
    NR == 1 { next }
    NR > 2 {
        dp = $7 - p; dw = $14 - w
        r = dw / dp + 12 / 36
        if (r < 0) r = -r
        if (r > worst) worst = r
        n++
    }
    { p = $7; w = $14 }
    END { printf "%d %.3g %.17g\n", n, worst, w - first }
    NR == 2 { first = $14 }' >"$TMP/ratio"
read -r pairs worst turned <"$TMP/ratio"
expect "row pairs compared" "$pairs" "==" 179
expect "largest departure of the wheel's turn from -12/36 of the pinion's" \
    "$(awk -v w="$worst" 'BEGIN {printf "%.12f", w}')" "<=" 0.000000001
# Unwrapped: the pinion turns 50 degrees a second, so the wheel turns -100 in 6 s (179 steps).
expect "the wheel's whole turn in degrees" "$(awk -v t="$turned" 'BEGIN {printf "%.6f", t}')" \
    "<=" -99.4
note "ok: the angle columns read the pair's ratio"

if run "$fourbar" --record nothing --select "tpi" --samples x.csv; then
    fail "a --select name that matches nothing was accepted"
else
    status=$?
fi
expect "status for a --select that matches nothing" "$status" "==" 2
grep -q "^kivo: --select: nothing in .* is named 'tpi' (the nearest names: 'tip'" "$TMP/err" ||
    fail "no nearest names: $(cat "$TMP/err")"
[ "$(wc -l <"$TMP/err")" -eq 1 ] || fail "more than one line: $(cat "$TMP/err")"
[ -e "$TMP/nothing" ] && fail "a recording folder was made for a wrong command line"
note "ok: a --select that matches nothing is a wrong command line"
