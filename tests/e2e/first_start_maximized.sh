#!/usr/bin/env bash
# The real HWT2 under Xvfb with a window manager: a first start shows the window maximized, preview browser
# and all, and the next start (after closing it maximized) does so again.
# Arguments: the HWT2 program.
set -euo pipefail
program=$1

if [[ -z ${STRAVIO_E2E_DISPLAY:-} ]]; then
    for tool in xvfb-run xdotool xprop openbox; do
        command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
    done
    exec env STRAVIO_E2E_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

work=$(mktemp -d /tmp/stravio-max.XXXXXX)
trap 'kill "${pid:-0}" "${wm:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config STRAVIO_REGISTRY_DIR=$work/registry
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

openbox >/dev/null 2>&1 &
wm=$!
sleep 1

for start in first second; do
    "$program" >>"$work/hwt2.log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 30); do
        window=$(xdotool search --onlyvisible --name '^Stravio' 2>/dev/null | tail -n 1) || true
        [[ -n $window ]] && break
        sleep 1
    done
    [[ -n $window ]] || { echo "FAIL: no main window at the $start start"; exit 1; }
    # The preview browser draws its first page a moment after the window appears.
    sleep 3
    state=$(xprop -id "$window" _NET_WM_STATE)
    echo "$start start: $state"
    [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]] ||
        { echo "FAIL: the window is not maximized at the $start start"; exit 1; }
    xdotool windowactivate --sync "$window" key alt+F4
    for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: the editor did not close"
        exit 1
    fi
done
echo "PASS"
