#!/usr/bin/env bash
# keys.sh PROBE
#
# The keys every program gets from the frame step, read back from a user's program (the
# probe prints the time handed to update and the camera state on SIGUSR1):
#  - untouched, the time follows the wall clock; + doubles its rate, - halves it;
#  - Space holds it still; the right arrow then moves it by exactly 1/60 s a press;
#    Space again lets it run on from there;
#  - R puts a turned and zoomed camera back to distance 20, elevation and azimuth 0.4.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

probe=$1
start_xvfb 1280x1024
start_app "$probe"
find_window "kivo clock probe"
wait_drawn "$WID"

declare -A Q # the latest answer, by field
ask() {
    local before line field deadline
    before=$(wc -l <"$TMP/app.out")
    kill -USR1 "$APP_PID" || fail "the probe is gone"
    deadline=$(deadline_after 5000)
    until [ "$(wc -l <"$TMP/app.out")" -gt "$before" ]; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "the probe did not answer"
        sleep 0.05
    done
    line=$(tail -n 1 "$TMP/app.out")
    Q=()
    for field in $line; do Q[${field%%=*}]=${field#*=}; done
}

# rate_over SECONDS: sets rate to the animation seconds per wall second over the given
# time (not in a subshell, so Q keeps the latest answer).
rate_over() {
    ask
    local t0=${Q[time]} k0=${Q[ticks]}
    sleep "$1"
    ask
    rate=$(awk -v a="$t0" -v b="${Q[time]}" -v c="$k0" -v d="${Q[ticks]}" \
        'BEGIN {printf "%.4f", (b - a) * 1000 / (d - c)}')
}

rate_over 1
expect "time per wall second at the start" "$rate" ">=" 0.95
expect "time per wall second at the start" "$rate" "<=" 1.05
press_keys "$WID" plus
rate_over 1
expect "speed after +" "${Q[speed]}" == 2
expect "time per wall second after +" "$rate" ">=" 1.9
expect "time per wall second after +" "$rate" "<=" 2.1
press_keys "$WID" minus minus
rate_over 1
expect "speed after - -" "${Q[speed]}" == 0.5
expect "time per wall second after - -" "$rate" ">=" 0.47
expect "time per wall second after - -" "$rate" "<=" 0.53

press_keys "$WID" space
rate_over 1
expect "paused" "${Q[paused]}" == 1
expect "time per wall second while paused" "$rate" == 0
held=${Q[time]}
press_keys "$WID" Right Right Right
sleep 0.3
ask
moved=$(awk -v a="$held" -v b="${Q[time]}" 'BEGIN {printf "%.9f", b - a}')
expect "time moved by three steps (3/60 = 0.05)" "$moved" == 0.050000000
press_keys "$WID" space
rate_over 1
expect "paused after Space again" "${Q[paused]}" == 0
expect "time per wall second after resuming (speed 0.5)" "$rate" ">=" 0.47
expect "time per wall second after resuming (speed 0.5)" "$rate" "<=" 0.53

left_drag "$WID" 400 300 60
right_drag "$WID" 400 200 150 5
sleep 0.5
ask
awk -v d="${Q[distance]}" -v a="${Q[azimuth]}" 'BEGIN {exit !(d > 30 && (a < 0.3 || a > 0.5))}' ||
    fail "the drags did not move the camera (distance ${Q[distance]}, azimuth ${Q[azimuth]})"
note "ok: dragged to distance ${Q[distance]}, azimuth ${Q[azimuth]}"
press_keys "$WID" r
sleep 0.3
ask
expect "distance after R" "${Q[distance]}" == 20
expect "azimuth after R" "${Q[azimuth]}" == 0.400000006
expect "elevation after R" "${Q[elevation]}" == 0.400000006

press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape"
[ ! -s "$TMP/app.err" ] || fail "the probe wrote to standard error: $(head -c 400 "$TMP/app.err")"
