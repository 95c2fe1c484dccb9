#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs a command in a headless KDE Plasma Wayland session: KWin with its virtual backend
# (kglobalaccel runs inside it), inside its own D-Bus session and a throw-away home, with
# the desktop portal (xdg-desktop-portal and its KDE backend) started by D-Bus on demand.
# As root, the session (and the command) runs as an unprivileged user made for it.
# Everything started here, the services D-Bus started included, ends with the command.
#
#   with_kde.sh COMMAND [ARGUMENT...]
#
# The command finds WAYLAND_DISPLAY set and KDE named as the desktop. KWin lets any client
# use its fake-input protocol (no permission checks), so a test can press keys.
# Exits 77 with a message when KWin cannot run here.
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: with_kde.sh COMMAND [ARGUMENT...]" >&2
    exit 2
fi

for program in kwin_wayland dbus-run-session dbus-update-activation-environment; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "with_kde.sh: $program is not installed (packages kwin-wayland, dbus)" >&2
        exit 77
    fi
done

work="$(mktemp -d)"
chmod 755 "$work"
command_pid=""

cleanup() {
    # The session runs in its own process group with everything it started: KWin, the
    # command, and the services the bus activated (which outlive the bus and would keep
    # our output open). A service that left the group is found by its session folder.
    if [ -n "$command_pid" ]; then
        kill -TERM -- "-$command_pid" 2>/dev/null
        wait "$command_pid" 2>/dev/null
    fi
    local pid
    for pid in $(grep -lsz "XDG_RUNTIME_DIR=$work/runtime" /proc/[0-9]*/environ |
        cut -d/ -f3); do
        kill -KILL "$pid" 2>/dev/null
    done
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
            echo "with_kde.sh: could not create the user $user" >&2
            exit 1
        }
    fi
    run_as=(setpriv --reuid="$user" --regid="$user" --init-groups --)
    owner="$user"
else
    owner="$(id -un)"
fi

mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/home/.cache" "$work/runtime" \
    "$work/log" "$work/bin"
chmod 700 "$work/runtime"
# The packaged KWin carries a file capability (cap_sys_resource) that a container's
# bounding set may lack, and then it cannot be started at all; a copy has none.
cp /usr/bin/kwin_wayland "$work/bin/kwin_wayland"
chown -R "$owner" "$work/home" "$work/runtime" "$work/log"

# The inner session: KWin, then the command once the compositor and its shortcut service
# answer.
cat >"$work/session.sh" <<'INNER'
#!/bin/bash
set -uo pipefail
KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 timeout 3600 "$WORK/bin/kwin_wayland" --virtual \
    --no-lockscreen --width 1280 --height 800 \
    --socket wayland-quellor >"$WORK/log/kwin.log" 2>&1 &
kwin_pid=$!
has_owner() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q "boolean true"
}
started=0
for _ in $(seq 1 300); do
    kill -0 "$kwin_pid" 2>/dev/null || break
    if [ -S "$XDG_RUNTIME_DIR/wayland-quellor" ] && has_owner org.kde.KWin &&
        has_owner org.kde.kglobalaccel; then
        started=1
        break
    fi
    sleep 0.1
done
if [ "$started" -ne 1 ]; then
    echo "with_kde.sh: KWin did not start" >&2
    cat "$WORK/log/kwin.log" >&2
    kill "$kwin_pid" 2>/dev/null
    exit 1
fi
export WAYLAND_DISPLAY=wayland-quellor
# Services the bus starts (the portal and its KDE backend) get the session's display and
# folders, not those of the process that started the bus.
dbus-update-activation-environment --all >/dev/null 2>&1
"$@"
status=$?
kill "$kwin_pid" 2>/dev/null
wait "$kwin_pid" 2>/dev/null
exit "$status"
INNER
chmod 755 "$work/session.sh"

# setsid makes the session the leader of a new process group, so cleanup ends it with
# its children. D-Bus complains about a limit it may not raise here.
setsid env -i PATH="$PATH" HOME="$work/home" USER="$owner" LANG=C.UTF-8 \
    XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=KDE \
    KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 QT_QPA_PLATFORM=wayland GDK_BACKEND=wayland \
    WORK="$work" ${QUELLOR_TEST_ENV:-} \
    "${run_as[@]}" dbus-run-session -- "$work/session.sh" "$@" \
    2> >(grep --line-buffered -v "Failed to set fd limit" >&2) &
command_pid=$!
wait "$command_pid"
exit $?
