#!/bin/bash
# Runs a command against a private X server (Xvfb) with a window manager (openbox), inside
# its own D-Bus session and a throw-away home. Everything started here, and whatever the
# command leaves running (xclip serving a selection, an editor), ends with the command.
#
#   with_x11.sh [--no-xtest] [--no-wm] COMMAND [ARGUMENT...]
#
#   --no-xtest  the X server runs without the XTEST extension
#   --no-wm     no window manager
set -uo pipefail

xtest=1
wm=1
while [ $# -gt 0 ]; do
    case "$1" in
    --no-xtest) xtest=0 ;;
    --no-wm) wm=0 ;;
    --) shift; break ;;
    -*) echo "with_x11.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
    shift
done
if [ $# -eq 0 ]; then
    echo "usage: with_x11.sh [--no-xtest] [--no-wm] COMMAND [ARGUMENT...]" >&2
    exit 2
fi

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
command_pid=""

cleanup() {
    # The command runs in its own process group, which also holds what it forked.
    if [ -n "$command_pid" ]; then
        kill -TERM -- "-$command_pid" 2>/dev/null
    fi
    if [ -n "$wm_pid" ]; then
        kill "$wm_pid" 2>/dev/null
        wait "$wm_pid" 2>/dev/null
    fi
    # Any X client still running dies with its server.
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to ten seconds for a condition given as a command.
wait_for() {
    local _
    for _ in $(seq 1 100); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# -displayfd: the server picks a free display number itself and writes it to the file, so
# tests that run side by side never race for one.
xvfb_args=(-screen 0 1280x1024x24 -nolisten tcp -displayfd 3)
if [ "$xtest" -eq 0 ]; then
    xvfb_args+=(-extension XTEST)
fi
Xvfb "${xvfb_args[@]}" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! wait_for grep -q '[0-9]' "$work/display"; then
    echo "with_x11.sh: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(tr -dc '0-9' <"$work/display")"
if ! wait_for xdpyinfo; then
    echo "with_x11.sh: display $DISPLAY does not answer" >&2
    exit 1
fi

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# ctest asks for the offscreen platform; these tests need the real X server.
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY SESSION_MANAGER DESKTOP_AUTOSTART_ID XAUTHORITY

if [ "$wm" -eq 1 ]; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    if ! wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'; then
        echo "with_x11.sh: openbox did not start" >&2
        cat "$work/openbox.log" >&2
        exit 1
    fi
fi

# setsid makes the command the leader of a new process group (it is not one already, as a
# background job of a shell without job control), so cleanup can end it with its children.
# D-Bus complains about a limit it may not raise here; the rest of stderr passes through.
setsid dbus-run-session -- "$@" 2> >(grep -v "Failed to set fd limit" >&2) &
command_pid=$!
wait "$command_pid"
status=$?
exit "$status"
