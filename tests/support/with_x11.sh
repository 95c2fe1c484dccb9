#!/bin/bash
# SPDX-License-Identifier: MIT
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

# A free display number, picked at random from a range that desktop sessions and scripts
# with fixed numbers leave alone. The lock file names the server that owns the display, so
# the one answering is known to be ours and not one that lost a race for the number.
start_server() {
    local number lock_pid _
    # -noreset: by default the server resets when its last client leaves, and a client
    # that connects during the reset (openbox right after our xdpyinfo probe) is refused.
    local args=(-screen 0 1280x1024x24 -nolisten tcp -noreset)
    if [ "$xtest" -eq 0 ]; then
        args+=(-extension XTEST)
    fi
    for _ in $(seq 1 20); do
        number=$((200 + RANDOM % 800))
        if [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; then
            continue
        fi
        Xvfb ":$number" "${args[@]}" >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 1 100); do
            kill -0 "$xvfb_pid" 2>/dev/null || break
            lock_pid="$(tr -dc '0-9' 2>/dev/null <"/tmp/.X$number-lock")"
            if [ "$lock_pid" = "$xvfb_pid" ] && xdpyinfo -display ":$number" >/dev/null 2>&1; then
                export DISPLAY=":$number"
                return 0
            fi
            sleep 0.1
        done
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
    done
    return 1
}

if ! start_server; then
    echo "with_x11.sh: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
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
        echo "with_x11.sh: openbox did not start on $DISPLAY" >&2
        cat "$work/openbox.log" >&2
        kill -0 "$xvfb_pid" 2>/dev/null || echo "with_x11.sh: Xvfb has exited" >&2
        xdpyinfo >/dev/null 2>&1 || echo "with_x11.sh: $DISPLAY does not answer" >&2
        cat "$work/xvfb.log" >&2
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
