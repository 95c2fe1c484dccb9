#!/bin/bash
# SPDX-License-Identifier: MIT
# The palette loop on headless GNOME, as a user meets it: `hotkeys bind` puts the default
# chord in GNOME's keyboard shortcuts (beside a shortcut of the user's own, which stays);
# the program, started after the editor, opens no window over it; Ctrl+Shift+, pressed in
# mousepad runs `trigger` through gsd-media-keys; "upper", accept; the remote-desktop
# dialog is approved; the result is pasted and the saved file reads it back.
# Runs inside with_gnome.sh. A screenshot per step is kept when a step fails.
#
#   gnome_e2e.sh QUELLOR_TEXT
set -uo pipefail

app="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
mkdir -p "$work/shots"
app_pid=""
editor_pid=""
input_pid=""
step=0
sent=0

finish() {
    for pid in $app_pid $editor_pid $input_pid; do kill "$pid" 2>/dev/null; done
    for pid in $app_pid $editor_pid $input_pid; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap finish EXIT

shot() {
    step=$((step + 1))
    timeout 30 gnome-screenshot -f "$work/shots/$step-$1.png" >/dev/null 2>&1
}

fail() {
    shot failed
    local kept
    kept="$(mktemp -d /tmp/quellor-gnome-e2e.XXXXXX)"
    cp "$work"/shots/*.png "$kept"/ 2>/dev/null
    cp "$work/app.log" "$kept"/ 2>/dev/null
    echo "FAIL: $*"
    echo "---- program log ----"
    cat "$work/app.log" 2>/dev/null
    echo "---- screenshots and log kept in $kept ----"
    exit 1
}

# One input session for the whole run: the seat has a keyboard only while one lasts.
mkfifo "$work/input"
: >"$work/input-done"
timeout 280 python3 "$here/mutter_input.py" --serve "$work/input" "$work/input-done" \
    >"$work/input.log" 2>&1 &
input_pid=$!

# Sends the steps and waits until they were played.
input() {
    sent=$((sent + 1))
    echo "$*" >"$work/input"
    for _ in $(seq 1 300); do
        [ "$(wc -l <"$work/input-done")" -ge "$sent" ] && break
        kill -0 "$input_pid" 2>/dev/null || fail "the input session ended: $(cat "$work/input.log")"
        sleep 0.1
    done
    [ "$(sed -n "${sent}p" "$work/input-done")" = ok ] || fail "could not send input $*"
}

# Waits up to $2 seconds for the program's log to hold $1.
log_shows() {
    for _ in $(seq 1 $(($2 * 10))); do
        grep -qF -- "$1" "$work/app.log" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

conf="$XDG_CONFIG_HOME/halvark/quellor-text.conf"
mkdir -p "$(dirname "$conf")"
printf '[General]\nhas_completed_onboarding=true\nlaunch_at_login_prompt_dismissed=true\n' \
    >"$conf"
printf 'the quick brown fox\n' >"$work/doc.txt"

# The shell starts in the Overview.
input key:esc
shot started

# A shortcut of the user's own, which binding ours must leave alone.
user_path=/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/
gsettings set org.gnome.settings-daemon.plugins.media-keys custom-keybindings "['$user_path']"
gsettings set "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:$user_path" \
    command 'true'
gsettings set "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:$user_path" \
    binding '<Super>F12'

bound="$(timeout 30 "$app" hotkeys bind 2>&1)" || fail "hotkeys bind failed: $bound"
echo "$bound"
grep -qF 'Ctrl+Shift+, (<Control><Shift>comma): trigger, bound in GNOME'"'"'s keyboard shortcuts' \
    <<<"$bound" || fail "hotkeys bind did not report the chord: $bound"
list="$(gsettings get org.gnome.settings-daemon.plugins.media-keys custom-keybindings)"
grep -qF "$user_path" <<<"$list" || fail "the user's own shortcut went: $list"
grep -qF "quellor-text-" <<<"$list" || fail "ours is not in the list: $list"

GDK_BACKEND=wayland timeout 300 mousepad "$work/doc.txt" >"$work/mousepad.log" 2>&1 &
editor_pid=$!
sleep 3
shot editor

QT_QPA_PLATFORM=wayland QUELLOR_TRACE_PALETTE=1 \
    QUELLOR_PRICING_FEED_URL=http://127.0.0.1:9/api.json QUELLOR_RELEASES_URL=http://127.0.0.1:9 \
    timeout 300 "$app" >"$work/app.log" 2>&1 &
app_pid=$!
log_shows "Hotkeys set up" 30 || fail "the program did not start"
log_shows "No system tray: started without a window" 10 ||
    fail "the program did not start quietly"
sleep 1
shot program-started

# The editor still has the keyboard: the program covered nothing.
input click:640,400 sleep:300 key:ctrl+a sleep:300 key:ctrl+shift+comma
log_shows "palette: searched" 1 || true
sleep 2
shot palette
input type:upper
log_shows "palette: searched" 15 || fail "the palette did not get the keys"
input sleep:500 key:enter
log_shows "palette: run ended" 15 || fail "the transform did not run"
input sleep:500 key:enter
shot accepted
# The desktop asks whether the program may send keys: the switch, then Share.
sleep 2
shot remote-desktop-dialog
input click:820,340 sleep:400 click:842,288
sleep 2
shot pasted
input key:ctrl+s
sleep 1
content="$(cat "$work/doc.txt")"
[ "$content" = "THE QUICK BROWN FOX" ] || fail "the file reads '$content'"

# Unbinding removes ours and keeps the user's.
timeout 30 "$app" hotkeys unbind || fail "hotkeys unbind failed"
list="$(gsettings get org.gnome.settings-daemon.plugins.media-keys custom-keybindings)"
[ "$list" = "['$user_path']" ] || fail "after unbind the list is $list"
echo "PASS: the palette loop on GNOME"
