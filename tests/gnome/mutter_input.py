#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Keys and clicks for a headless GNOME session through Mutter's remote-desktop D-Bus API.

    mutter_input.py key:ctrl+shift+comma type:upper sleep:300 click:820,340 key:enter

Keys are evdev codes sent as the compositor's own input, so global shortcuts see them as
a keyboard would. A new session drops its very first event, so each run starts with a
Shift tap that may be lost.
"""
import sys
import time

import dbus

KEYS = {
    "esc": 1, "1": 2, "2": 3, "3": 4, "4": 5, "5": 6, "6": 7, "7": 8, "8": 9, "9": 10, "0": 11,
    "minus": 12, "equal": 13, "backspace": 14, "tab": 15,
    "q": 16, "w": 17, "e": 18, "r": 19, "t": 20, "y": 21, "u": 22, "i": 23, "o": 24, "p": 25,
    "enter": 28, "ctrl": 29, "a": 30, "s": 31, "d": 32, "f": 33, "g": 34, "h": 35, "j": 36,
    "k": 37, "l": 38, "shift": 42, "z": 44, "x": 45, "c": 46, "v": 47, "b": 48, "n": 49,
    "m": 50, "comma": 51, "period": 52, "slash": 53, "alt": 56, "space": 57, "super": 125,
}
BTN_LEFT = 0x110


def main(steps):
    bus = dbus.SessionBus()
    remote = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop",
                                           "/org/gnome/Mutter/RemoteDesktop"),
                            "org.gnome.Mutter.RemoteDesktop")
    path = remote.CreateSession()
    session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                             "org.gnome.Mutter.RemoteDesktop.Session")
    session.Start()
    time.sleep(0.3)

    def key(code, down):
        session.NotifyKeyboardKeycode(dbus.UInt32(code), dbus.Boolean(down))

    key(KEYS["shift"], True)
    key(KEYS["shift"], False)
    time.sleep(0.1)
    try:
        for step in steps:
            kind, _, value = step.partition(":")
            if kind == "key":
                codes = [KEYS[name] for name in value.split("+")]
                for code in codes:
                    key(code, True)
                for code in reversed(codes):
                    key(code, False)
            elif kind == "type":
                for letter in value:
                    key(KEYS[letter if letter != " " else "space"], True)
                    key(KEYS[letter if letter != " " else "space"], False)
                    time.sleep(0.03)
            elif kind == "click":
                x, y = (float(v) for v in value.split(","))
                # Home the pointer in the top-left corner (hot corners are off), then move.
                session.NotifyPointerMotionRelative(-5000.0, -5000.0)
                time.sleep(0.05)
                session.NotifyPointerMotionRelative(x, y)
                time.sleep(0.1)
                session.NotifyPointerButton(dbus.Int32(BTN_LEFT), True)
                session.NotifyPointerButton(dbus.Int32(BTN_LEFT), False)
            elif kind == "sleep":
                time.sleep(int(value) / 1000)
            else:
                raise SystemExit("unknown step " + step)
            time.sleep(0.05)
    finally:
        time.sleep(0.1)
        session.Stop()


if __name__ == "__main__":
    main(sys.argv[1:])
