// SPDX-License-Identifier: MIT
#include "host/x11/x11_clipboard_sequence.h"

#include "host/x11/x11_support.h"

#include <QClipboard>

// Counts clipboard changes reported by Qt's signal. Availability is settled once, in the
// constructor: without a connection, a clipboard or XFIXES nothing is connected and current()
// stays empty.
X11ClipboardSequence::X11ClipboardSequence(QClipboard* clipboard, QObject* parent)
    : QObject(parent)
{
    xcb_connection_t* c = x11::connection();
    m_available = c && clipboard && x11::hasExtension(c, "XFIXES");
    if (!m_available)
        return;
    connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        // The signal also reports other modes, such as PRIMARY.
        if (mode == QClipboard::Clipboard)
            ++m_count;
    });
}

std::optional<qint64> X11ClipboardSequence::current() const
{
    if (!m_available)
        return std::nullopt;
    return m_count;
}
