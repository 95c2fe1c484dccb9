#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs a command inside its own D-Bus session with an unlocked GNOME Keyring (the real
# Secret Service) in a throw-away home directory. Both end with the command, and so does
# every service the bus started on demand (a desktop portal would otherwise outlive the
# session and hold its output open).
set -uo pipefail
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Its own process group, which the services the bus starts stay in.
setsid dbus-run-session -- bash -c '
    # In the foreground, so this shell knows the daemon and can end it.
    printf "quellor-tests" | gnome-keyring-daemon --foreground --unlock --components=secrets \
        >/dev/null 2>&1 &
    daemon=$!
    for _ in $(seq 1 50); do
        busctl --user status org.freedesktop.secrets >/dev/null 2>&1 && break
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
            | grep -q "boolean true" && break
        sleep 0.1
    done
    "$@"
    status=$?
    kill "$daemon" 2>/dev/null
    wait "$daemon" 2>/dev/null
    exit $status' with_keyring "$@" 2> >(grep -v "Failed to set fd limit" >&2) &
session=$!
trap 'kill -TERM -- "-$session" 2>/dev/null; exit 143' TERM INT
wait "$session"
status=$?
kill -TERM -- "-$session" 2>/dev/null
exit "$status"
