#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs a command in a headless GNOME session: gnome-shell with a virtual monitor, GNOME's
# portal backends and its shortcut daemon (gsd-media-keys), inside its own D-Bus session
# and a throw-away home. As root, everything runs as an unprivileged user made for it.
# Whatever the session starts, D-Bus-activated services included, ends with it.
#
#   with_gnome.sh COMMAND [ARGUMENT...]
#
# The shell runs on a private bus standing in for the system bus (it will not start
# without one). One start in several hangs on a loaded machine, so a start that does not
# answer in time is retried once. Exit 77 when GNOME cannot run here.
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: with_gnome.sh COMMAND [ARGUMENT...]" >&2
    exit 2
fi
for needed in gnome-shell dbus-run-session dbus-daemon /usr/libexec/gsd-media-keys gsettings \
    python3; do
    if ! command -v "$needed" >/dev/null 2>&1; then
        echo "with_gnome.sh: $needed is not installed; GNOME cannot run here" >&2
        exit 77
    fi
done

work="$(mktemp -d)"
chmod 755 "$work"
session_pid=""

cleanup() {
    # The session runs in its own process group: the shell, the buses and every service
    # they activated end together.
    if [ -n "$session_pid" ]; then
        kill -TERM -- "-$session_pid" 2>/dev/null
        for _ in $(seq 1 30); do
            kill -0 -- "-$session_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL -- "-$session_pid" 2>/dev/null
        wait "$session_pid" 2>/dev/null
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
            echo "with_gnome.sh: could not create the user $user" >&2
            exit 1
        }
    fi
    run_as=(setpriv --reuid="$user" --regid="$user" --init-groups --)
    owner="$user"
else
    owner="$(id -un)"
fi

mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/home/.cache" "$work/runtime" \
    "$work/log" "$work/portals"
chmod 700 "$work/runtime"
# GNOME's own portal backends only: with another desktop's backend installed, the portal
# would fall back to it for what GNOME lacks (global shortcuts).
for portal in gnome.portal gtk.portal gnome-shell.portal gnome-keyring.portal; do
    [ -f "/usr/share/xdg-desktop-portal/portals/$portal" ] &&
        cp "/usr/share/xdg-desktop-portal/portals/$portal" "$work/portals/"
done
chown -R "$owner" "$work/home" "$work/runtime" "$work/log"

cat >"$work/session.sh" <<'INNER'
#!/bin/bash
set -uo pipefail
shell_pid=""
sysbus_pid=""
gsd_pid=""

stop_shell() {
    for pid in $gsd_pid $shell_pid $sysbus_pid; do kill "$pid" 2>/dev/null; done
    for pid in $gsd_pid $shell_pid $sysbus_pid; do wait "$pid" 2>/dev/null; done
    shell_pid="" sysbus_pid="" gsd_pid=""
}

bus_has() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

start_shell() {
    local attempt=$1
    rm -f "$XDG_RUNTIME_DIR/sysbus"
    timeout 900 dbus-daemon --session --nofork --address="unix:path=$XDG_RUNTIME_DIR/sysbus" \
        >"$WORK/log/sysbus-$attempt.log" 2>&1 &
    sysbus_pid=$!
    for _ in $(seq 1 50); do [ -S "$XDG_RUNTIME_DIR/sysbus" ] && break; sleep 0.1; done
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/sysbus" \
        timeout 900 gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 \
        --wayland-display wayland-gnome >"$WORK/log/gnome-shell-$attempt.log" 2>&1 &
    shell_pid=$!
    # Ready once the shell's input API is on the bus.
    for _ in $(seq 1 300); do
        kill -0 "$shell_pid" 2>/dev/null || return 1
        [ -S "$XDG_RUNTIME_DIR/wayland-gnome" ] && bus_has org.gnome.Mutter.RemoteDesktop &&
            bus_has org.gnome.Shell.Screenshot && return 0
        sleep 0.1
    done
    return 1
}

# Before the shell reads them: no hot corner for a pointer sent home, no animations.
gsettings set org.gnome.desktop.interface enable-hot-corners false
gsettings set org.gnome.desktop.interface enable-animations false
export WAYLAND_DISPLAY=wayland-gnome
# D-Bus-activated services (the portals) get the session's display and desktop.
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
    XDG_DESKTOP_PORTAL_DIR HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR \
    PATH LANG GSETTINGS_BACKEND 2>/dev/null

if ! start_shell 1; then
    echo "with_gnome.sh: gnome-shell did not start in 30 s; trying once more" >&2
    stop_shell
    if ! start_shell 2; then
        echo "with_gnome.sh: gnome-shell did not start" >&2
        tail -30 "$WORK/log/gnome-shell-2.log" >&2
        stop_shell
        exit 1
    fi
fi
DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/sysbus" timeout 900 \
    /usr/libexec/gsd-media-keys >"$WORK/log/gsd-media-keys.log" 2>&1 &
gsd_pid=$!
"$@"
status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    echo "---- gnome-shell log (tail) ----" >&2
    tail -20 "$WORK/log"/gnome-shell-*.log >&2
fi
stop_shell
exit "$status"
INNER
chmod 755 "$work/session.sh"

setsid env -i PATH="$PATH" HOME="$work/home" USER="$owner" LANG=C.UTF-8 \
    XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland XDG_DESKTOP_PORTAL_DIR="$work/portals" \
    WORK="$work" ${QUELLOR_TEST_ENV:-} \
    "${run_as[@]}" dbus-run-session -- "$work/session.sh" "$@" &
session_pid=$!
wait "$session_pid"
exit $?
