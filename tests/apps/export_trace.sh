#!/usr/bin/env bash
# export_trace.sh
#
# The four-bar example's coupler trace in its export, read by export_trace.py (no glTF
# library) against the four-bar solved there from the example's numbers: one line strip of
# the coupler point's path in the trace's colour (the window's 0.85, 0.15, 0.1), unlit:
#  - without --seconds: one whole turn of the crank (4 s, 121 samples), the curve closed;
#  - --seconds 20 (601 samples): the latest 400 places, as the trace keeps 400.
# The files pass the Khronos validator when apps.export has installed it.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

colour=0.85,0.15,0.1
start_xvfb 1280x1024
for run in cycle:400 20:400; do
    seconds=${run%%:*}
    APP_ARGS=(--export trace.glb)
    [ "$seconds" = cycle ] || APP_ARGS+=(--seconds "$seconds")
    start_app fourbar
    wait_exit 60
    expect_exit_zero "${APP_ARGS[*]}"
    expect_silent
    python3 "$(dirname "$0")/export_trace.py" "$WORK/trace.glb" "${run#*:}" "$colour" ||
        fail "the trace's strip in ${APP_ARGS[*]} is not the coupler's path"
    mv "$WORK/trace.glb" "$TMP/trace-$seconds.glb"
done
web="$APP_DIR/web"
if [ -d "$web/node_modules/gltf-validator" ]; then
    NODE_PATH="$web/node_modules" node "$(dirname "$0")/../../tools/web/validate.js" \
        "$TMP"/trace-*.glb || fail "the validator found errors or warnings"
else
    note "gltf-validator is not installed (apps.export installs it): not validated"
fi
note "ok: the four-bar's trace is exported as its coupler's path, in its colour"
