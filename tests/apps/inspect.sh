#!/usr/bin/env bash
# inspect.sh PICK_PROBE
#
# The inspector as a user drives it. In style_gears, I shows the panel in the top left;
# a click where a gear shows picks it, and C saves its samples, whose positions are the
# gear's; a click on the sky clears the pick, and C then says there is nothing to save. In
# style_linkage (panel shown by --inspector), a click on the crank's axle picks that joint.
# Keys typed into the panel (a slider's value) are no controls.
# Pictures never hold the panel unless --overlay asks for it.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

probe=$1

# near_csv FILE X Y Z: every row's position within 1e-6 of (X, Y, Z), and at least 3 rows.
near_csv() {
    awk -F, -v x="$2" -v y="$3" -v z="$4" '
        function off(a, b) { return a > b ? a - b : b - a }
        NR == 1 { if ($0 !~ /^time,.* x,.* y,.* z,.* speed,.* acceleration(,.* angle)?$/) exit 2; next }
        { rows++; if (off($2, x) > 1e-6 || off($3, y) > 1e-6 || off($4, z) > 1e-6) bad++ }
        END { if (rows < 3 || bad) exit 1 }' "$1"
}

# save_samples: presses C until the newest samples file holds at least 3 rows (on a loaded
# machine a few frames may pass slowly after the click); CSV is that file.
samples_saved() {
    press_keys "$WID" c
    sleep 0.5
    CSV=$(find "$WORK" -maxdepth 1 -name 'kivo-samples-*.csv' | sort | tail -1)
    [ -n "$CSV" ] && [ "$(wc -l <"$CSV")" -ge 4 ]
}
save_samples() {
    wait_until 10 "C wrote a file with 3 samples (newest: ${CSV:-none})" samples_saved
}

start_xvfb 1280x1024

# The big wheel: the output gear (Gear 1) has the planet carrier's arms sweeping over it.
read -r gx gy _ _ ax ay az < <("$probe" style_gears "Gear 3 of GearTrain") ||
    fail "pick_probe found no pixel for the gear"
note "gear at window pixel $gx,$gy, world ($ax, $ay, $az)"
start_app style_gears
find_window "Style GEARS [ESC to exit]"
wait_drawn "$WID"
shoot "$WID" start
cp "$SHOT" "$TMP/start.ppm"
press_keys "$WID" i
# The panel comes with the next frames (a slow build, or a loaded machine, draws few a
# second).
panel_shown() { # panel_shown NAME: the top left of a new screenshot NAME is the panel's
    shoot "$WID" "$1"
    SHOWN=$(changed "$TMP/start.ppm" "$SHOT" 8 10 10 150 40 10 10)
    awk -v s="$SHOWN" 'BEGIN {exit !(s >= 0.3)}'
}
wait_until 20 "I shows the panel in the top left" panel_shown panel
expect "top left pixels changed by I" "$SHOWN" ">=" 0.3
# Ctrl-click on the speed slider types its value in: keys are text there, not controls, so
# I leaves the panel shown (and C saves nothing: a C taken as a key, with nothing picked,
# would say so on stderr, which is checked at the end). Return ends the typing.
xdotool mousemove --window "$WID" 120 69 sleep 0.3 keydown ctrl click 1 keyup ctrl ||
    fail "xdotool could not ctrl-click"
sleep 0.5
press_keys "$WID" i c
press_keys "$WID" Return
xdotool mousemove --window "$WID" "$gx" "$gy" sleep 0.3 click 1 || fail "xdotool could not click"
save_samples
# The samples were saved after the keys typed into the panel were read: by now an I taken
# as a key would have hidden the panel.
panel_shown typing || fail "I typed into the panel hid it (top left changed $SHOWN)"
note "ok: I typed into the panel left it shown"
near_csv "$CSV" "$ax" "$ay" "$az" || fail "the samples are not the gear's: $(head -3 "$CSV")"
note "ok: C saved $(($(wc -l <"$CSV") - 1)) samples at the gear's centre"
saved=$(find "$WORK" -maxdepth 1 -name 'kivo-samples-*.csv' | wc -l)
# The sky: nothing there, so the pick is cleared and there is nothing to save.
xdotool mousemove --window "$WID" 700 20 sleep 0.3 click 1 || fail "xdotool could not click"
sleep 0.5
press_keys "$WID" c
sleep 0.5
press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape"
[ "$(cat "$TMP/app.out")" = "$(cd "$WORK" && ls kivo-samples-*.csv)" ] ||
    fail "standard output is not the files' names: $(cat "$TMP/app.out")"
grep -q "^kivo: nothing is picked" "$TMP/app.err" && [ "$(wc -l <"$TMP/app.err")" -eq 1 ] ||
    fail "C with nothing picked did not say so once: $(cat "$TMP/app.err")"
[ "$(find "$WORK" -maxdepth 1 -name 'kivo-samples-*.csv' | wc -l)" -eq "$saved" ] ||
    fail "C with nothing picked wrote a file"

read -r jx jy _ _ ax ay az < <("$probe" style_linkage "joint 0 of Jansen walker") ||
    fail "pick_probe found no pixel for the axle"
APP_ARGS=(--inspector)
start_app style_linkage
find_window "Style LINKAGE [ESC to exit]"
wait_drawn "$WID"
xdotool mousemove --window "$WID" "$jx" "$jy" sleep 0.3 click 1 || fail "xdotool could not click"
save_samples
near_csv "$CSV" "$ax" "$ay" "$az" || fail "the samples are not the axle's: $(head -3 "$CSV")"
note "ok: the walker's axle picked and sampled"
press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape"

# Pictures: the inspector with a pick changes none; with --overlay its panel is drawn in.
picture() {
    APP_ARGS=(--screenshot "$TMP/$1.png" --at 1 "${@:2}")
    start_app style_gears
    wait_exit 30
    expect_exit_zero "--screenshot $*"
    expect_silent
}
picture plain
picture inspected --inspector --select "Gear 1 of GearTrain"
cmp -s "$TMP/plain.png" "$TMP/inspected.png" || fail "the inspector changed a screenshot"
picture overlaid --inspector --select "Gear 1 of GearTrain" --overlay
png_to_ppm "$TMP/plain.png" "$TMP/plain.ppm"
png_to_ppm "$TMP/overlaid.png" "$TMP/overlaid.ppm"
expect "top left pixels changed with --overlay" \
    "$(changed "$TMP/plain.ppm" "$TMP/overlaid.ppm" 8 10 10 150 40 10 10)" ">=" 0.3
note "ok: pictures hold the panel only with --overlay"
