# SPDX-License-Identifier: MIT
# Shared by the scripts: package installation and the CMake builds.
# shellcheck shell=bash

set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

# Packages the program needs to build and run.
BUILD_PACKAGES=(g++ cmake ninja-build ccache qt6-base-dev qt6-svg-dev libqt6svg6
    libqt6sql6-sqlite libsqlite3-dev qtkeychain-qt6-dev libsecret-1-0 libx11-dev libx11-xcb-dev
    libxcb1-dev libxcb-xtest0-dev libxcb-xfixes0-dev libxcb-keysyms1-dev fonts-inter
    qt6-wayland libwayland-dev libwayland-bin libxkbcommon-dev libglib2.0-dev)
# Packages only the tests need: the sanitizer and fuzzing toolchain, the format check.
# The desktop tests run a real X server, window manager, tray and editor, and a headless
# Wayland compositor with a Wayland-native editor. The package test builds the .deb
# (dpkg-shlibdeps) and runs the desktop's validators on it. The KDE test runs KWin with the
# desktop portal and its KDE backend (a Qt 5 program, so Qt 5's Wayland plugin), presses
# keys through KWin's fake-input protocol (described in plasma-wayland-protocols) and takes
# screenshots with spectacle. GNOME runs headless with its portal backend, its shortcut
# daemon and its screenshot tool (python3-dbus drives Mutter's remote-desktop input). git
# is the independent reference of the word-diff tests.
TEST_PACKAGES=(clang libclang-rt-14-dev clang-format gnome-keyring dbus xvfb xauth openbox
    x11-utils xdotool xclip featherpad trayer sway wtype wl-clipboard mousepad foot copyq dpkg-dev
    desktop-file-utils appstream kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde qtwayland5
    plasma-wayland-protocols libkf5globalaccel-bin kde-spectacle git
    gnome-shell mutter xdg-desktop-portal-gnome gnome-settings-daemon gnome-screenshot python3-dbus)

log() {
    printf '\033[1m==> %s\033[0m\n' "$*" >&2
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        log "Need root to run: $*"
        return 1
    fi
}

# Installs the given Debian packages that are not installed yet; does nothing (and
# needs no network) when all are present.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    log "Installing ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# configure_and_build DIR [CMAKE ARGS...]: configures once (again only when asked for
# different arguments) and builds incrementally with every core.
configure_and_build() {
    local dir="$1"
    shift
    local stamp="$ROOT/$dir/.configure-args"
    local wanted="$*"
    if [ ! -f "$ROOT/$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$wanted" ]; then
        log "Configuring $dir"
        cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" >/dev/null
        printf '%s' "$wanted" >"$stamp"
    fi
    log "Building $dir"
    cmake --build "$ROOT/$dir" --parallel "$JOBS"
}
