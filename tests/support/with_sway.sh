#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs a command in a headless Wayland session: sway with its headless backend and the
# pixman renderer, inside its own D-Bus session and a throw-away home. sway refuses to run
# as root, so as root the session (and the command) runs as an unprivileged user made for
# it. Everything started here, and whatever the command leaves running, ends with it.
#
#   with_sway.sh COMMAND [ARGUMENT...]
#
# The command finds WAYLAND_DISPLAY and SWAYSOCK set (swaymsg adds key bindings).
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: with_sway.sh COMMAND [ARGUMENT...]" >&2
    exit 2
fi

work="$(mktemp -d)"
chmod 755 "$work"
command_pid=""

cleanup() {
    # The session runs in its own process group, which also holds what it forked.
    if [ -n "$command_pid" ]; then
        kill -TERM -- "-$command_pid" 2>/dev/null
        wait "$command_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

run_as=()
if [ "$(id -u)" -eq 0 ]; then
    user=quellor-wayland
    if ! id "$user" >/dev/null 2>&1; then
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
            "$user" 2>/dev/null || id "$user" >/dev/null 2>&1 || {
            echo "with_sway.sh: could not create the user $user" >&2
            exit 1
        }
    fi
    run_as=(setpriv --reuid="$user" --regid="$user" --init-groups --)
    owner="$user"
else
    owner="$(id -un)"
fi

mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/home/.cache" "$work/runtime" \
    "$work/log"
chmod 700 "$work/runtime"
chown -R "$owner" "$work/home" "$work/runtime" "$work/log"

cat >"$work/sway.conf" <<'CONF'
output HEADLESS-1 resolution 1280x800
focus_follows_mouse no
# The palette floats, as it would on a desktop with a floating layout.
for_window [app_id="quellor-text"] floating enable
CONF

# The inner session: sway, then the command once the compositor answers.
cat >"$work/session.sh" <<'INNER'
#!/bin/bash
set -uo pipefail
sway -c "$SWAY_CONFIG" >"$WORK/log/sway.log" 2>&1 &
sway_pid=$!
for _ in $(seq 1 100); do
    socket="$(ls "$XDG_RUNTIME_DIR" 2>/dev/null | grep -m1 '^wayland-[0-9]*$')"
    swaysock="$(ls "$XDG_RUNTIME_DIR" 2>/dev/null | grep -m1 '^sway-ipc')"
    [ -n "$socket" ] && [ -n "$swaysock" ] && break
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "${socket:-}" ] || [ -z "${swaysock:-}" ]; then
    echo "with_sway.sh: sway did not start" >&2
    cat "$WORK/log/sway.log" >&2
    exit 1
fi
export WAYLAND_DISPLAY="$socket" SWAYSOCK="$XDG_RUNTIME_DIR/$swaysock"
"$@"
status=$?
swaymsg exit >/dev/null 2>&1 || kill "$sway_pid" 2>/dev/null
wait "$sway_pid" 2>/dev/null
exit "$status"
INNER
chmod 755 "$work/session.sh"

# setsid makes the session the leader of a new process group, so cleanup ends it with
# its children. D-Bus complains about a limit it may not raise here.
setsid env -i PATH="$PATH" HOME="$work/home" USER="$owner" LANG=C.UTF-8 \
    XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    SWAY_CONFIG="$work/sway.conf" WORK="$work" \
    ${QUELLOR_TEST_ENV:-} \
    "${run_as[@]}" dbus-run-session -- "$work/session.sh" "$@" \
    2> >(grep -v "Failed to set fd limit" >&2) &
command_pid=$!
wait "$command_pid"
exit $?
