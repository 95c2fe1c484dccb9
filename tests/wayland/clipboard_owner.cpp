// SPDX-License-Identifier: MIT
// A clipboard owner that hands its formats over at its own pace, through the data-control
// protocol (no window, no focus needed): `clipboard_owner`. It offers
//   text/plain  "plain words", at once;
//   text/html   "<b>plain</b> words", the first half at once and the rest only when a line
//               "finish" arrives on standard input;
//   image/png   a few bytes, and then never the end.
// It prints "ready" once it owns the clipboard and "asked FORMAT" for each request.
#include "host/wayland/wayland_connection.h"
#include "wlr-data-control-unstable-v1-client.h"

#include <QCoreApplication>
#include <QList>
#include <QSocketNotifier>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

const QByteArray kPlain = "plain words";
const QByteArray kHtml = "<b>plain</b> words";
const QByteArray kPngStart = "\x89PNG\r\n\x1a\n";

QList<int> g_heldHtml;  // fds waiting for "finish"
QList<int> g_neverDone; // fds never closed

void say(const char* line, const char* format = nullptr)
{
    std::printf(format ? "%s %s\n" : "%s\n", line, format);
    std::fflush(stdout);
}

void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const ssize_t written =
            ::write(fd, bytes.constData() + offset, size_t(bytes.size() - offset));
        if (written <= 0)
            return;
        offset += written;
    }
}

void onSend(void*, zwlr_data_control_source_v1*, const char* mimeType, int fd)
{
    say("asked", mimeType);
    const QByteArray format(mimeType);
    if (format == "text/plain") {
        writeAll(fd, kPlain);
        close(fd);
    } else if (format == "text/html") {
        writeAll(fd, kHtml.left(kHtml.size() / 2));
        g_heldHtml.append(fd);
    } else if (format == "image/png") {
        writeAll(fd, kPngStart);
        g_neverDone.append(fd);
    } else {
        close(fd);
    }
}

void onCancelled(void*, zwlr_data_control_source_v1*)
{
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    WaylandConnection connection;
    if (!connection.dataControl() || !connection.seat()) {
        std::fputs("clipboard_owner: no data-control on this compositor\n", stderr);
        return 1;
    }
    zwlr_data_control_device_v1* device =
        zwlr_data_control_manager_v1_get_data_device(connection.dataControl(), connection.seat());
    zwlr_data_control_source_v1* source =
        zwlr_data_control_manager_v1_create_data_source(connection.dataControl());
    static const zwlr_data_control_source_v1_listener listener = {&onSend, &onCancelled};
    zwlr_data_control_source_v1_add_listener(source, &listener, nullptr);
    for (const char* format : {"text/plain", "text/html", "image/png"})
        zwlr_data_control_source_v1_offer(source, format);
    zwlr_data_control_device_v1_set_selection(device, source);
    connection.roundtrip();
    say("ready");

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &application, [] {
        char line[64];
        const ssize_t got = ::read(STDIN_FILENO, line, sizeof line);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        if (QByteArray(line, int(got)).contains("finish")) {
            for (const int fd : std::exchange(g_heldHtml, {})) {
                writeAll(fd, kHtml.mid(kHtml.size() / 2));
                close(fd);
            }
        }
    });
    QObject::connect(&connection, &WaylandConnection::lost, &application,
                     [] { QCoreApplication::exit(1); });
    const int code = QCoreApplication::exec();
    for (const int fd : std::as_const(g_neverDone))
        close(fd);
    return code;
}
