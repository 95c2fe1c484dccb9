#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Keys and clicks for a headless GNOME session through Mutter's remote-desktop D-Bus API.

    mutter_input.py key:ctrl+shift+comma type:upper sleep:300 click:820,340 key:enter
    mutter_input.py --serve COMMANDS DONE

Keys are evdev codes sent as the compositor's own input, so global shortcuts see them as
a keyboard would. A new session drops its very first event, so each session starts with a
Shift tap that may be lost. The seat has a keyboard only while a session runs, and without
one no window gets the keyboard focus (nor the selections that follow it): --serve keeps
one session for the whole test, reading a line of steps at a time from the COMMANDS pipe
and appending a line to DONE after each.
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


class Input:
    def __init__(self):
        bus = dbus.SessionBus()
        remote = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop",
                                               "/org/gnome/Mutter/RemoteDesktop"),
                                "org.gnome.Mutter.RemoteDesktop")
        path = remote.CreateSession()
        self.session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                                      "org.gnome.Mutter.RemoteDesktop.Session")
        self.session.Start()
        time.sleep(0.3)
        self.key(KEYS["shift"], True)
        self.key(KEYS["shift"], False)
        time.sleep(0.1)

    def key(self, code, down):
        self.session.NotifyKeyboardKeycode(dbus.UInt32(code), dbus.Boolean(down))

    def run(self, steps):
        for step in steps:
            kind, _, value = step.partition(":")
            if kind == "key":
                codes = [KEYS[name] for name in value.split("+")]
                for code in codes:
                    self.key(code, True)
                for code in reversed(codes):
                    self.key(code, False)
            elif kind == "type":
                for letter in value:
                    name = letter if letter != " " else "space"
                    self.key(KEYS[name], True)
                    self.key(KEYS[name], False)
                    time.sleep(0.03)
            elif kind == "click":
                x, y = (float(v) for v in value.split(","))
                # Home the pointer in the top-left corner (hot corners are off), then move.
                self.session.NotifyPointerMotionRelative(-5000.0, -5000.0)
                time.sleep(0.05)
                self.session.NotifyPointerMotionRelative(x, y)
                time.sleep(0.1)
                self.session.NotifyPointerButton(dbus.Int32(BTN_LEFT), True)
                self.session.NotifyPointerButton(dbus.Int32(BTN_LEFT), False)
            elif kind == "sleep":
                time.sleep(int(value) / 1000)
            else:
                raise SystemExit("unknown step " + step)
            time.sleep(0.05)

    def stop(self):
        time.sleep(0.1)
        self.session.Stop()


def serve(commands, done):
    device = Input()
    try:
        while True:
            with open(commands) as pipe:
                for line in pipe:
                    if line.strip() == "quit":
                        return
                    try:
                        device.run(line.split())
                        answer = "ok"
                    except (KeyError, SystemExit, dbus.DBusException) as error:
                        answer = "error " + str(error).replace("\n", " ")
                    with open(done, "a") as out:
                        out.write(answer + "\n")
    finally:
        device.stop()


if __name__ == "__main__":
    if sys.argv[1:2] == ["--serve"]:
        serve(sys.argv[2], sys.argv[3])
    else:
        device = Input()
        try:
            device.run(sys.argv[1:])
        finally:
            device.stop()
