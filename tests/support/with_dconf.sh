#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs a command in its own D-Bus session with a throw-away settings store (dconf), so what
# it writes through GSettings reaches neither the user's settings nor another test's.
# Everything the session started ends with it.
#
#   with_dconf.sh COMMAND [ARGUMENT...]
set -uo pipefail

work="$(mktemp -d)"
session_pid=""
cleanup() {
    if [ -n "$session_pid" ]; then
        kill -TERM -- "-$session_pid" 2>/dev/null
        wait "$session_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
setsid env XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    dbus-run-session -- "$@" &
session_pid=$!
wait "$session_pid"
exit $?
