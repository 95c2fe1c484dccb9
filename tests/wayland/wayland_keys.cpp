// SPDX-License-Identifier: MIT
// Presses Control chords on a Wayland session through the program's own virtual keyboard:
// `wayland_keys ctrl+a ctrl+s`. The end-to-end tests use it to select and save text in a
// third-party editor. `wayland_keys --hold` keeps a keyboard plugged in until it is ended:
// a headless seat has none, and a program that binds its keyboard only once one appears
// gets no focus for it until the focus moves, so the tests plug one in first.
#include "host/wayland/wayland_connection.h"
#include "host/wayland/wayland_virtual_keyboard.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <xkbcommon/xkbcommon.h>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    WaylandConnection connection;
    WaylandVirtualKeyboard keyboard(connection);
    if (!keyboard.isAvailable()) {
        std::fputs("wayland_keys: no virtual keyboard on this compositor\n", stderr);
        return 1;
    }
    if (argc == 2 && QByteArrayView(argv[1]) == "--hold") {
        if (!keyboard.prepare())
            return 1;
        connection.roundtrip();
        QObject::connect(&connection, &WaylandConnection::lost, &application,
                         [] { QCoreApplication::exit(1); });
        return QCoreApplication::exec();
    }
    for (int i = 1; i < argc; ++i) {
        const QString chord = QString::fromLocal8Bit(argv[i]);
        if (!chord.startsWith(QStringLiteral("ctrl+")) || chord.size() < 6) {
            std::fprintf(stderr, "wayland_keys: not a ctrl+KEY chord: %s\n", argv[i]);
            return 2;
        }
        const xkb_keysym_t keysym =
            xkb_keysym_from_name(chord.mid(5).toUtf8().constData(), XKB_KEYSYM_CASE_INSENSITIVE);
        if (keysym == XKB_KEY_NoSymbol || !keyboard.sendControlChord(keysym)) {
            std::fprintf(stderr, "wayland_keys: cannot press %s\n", argv[i]);
            return 1;
        }
        connection.roundtrip();
        QThread::msleep(50);
    }
    connection.roundtrip();
    return 0;
}
