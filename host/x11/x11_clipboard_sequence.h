// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/clipboard_sequence.h"

#include <QObject>

class QClipboard;

// Counts the owner changes of the CLIPBOARD selection. Qt's X11 clipboard follows them
// through XFixes and emits QClipboard::changed also when another program takes the
// clipboard while we have no focus; without XFixes it only sees its own changes.
class X11ClipboardSequence final : public QObject, public ClipboardSequence {
    Q_OBJECT

public:
    explicit X11ClipboardSequence(QClipboard* clipboard, QObject* parent = nullptr);

    // The number of owner changes seen since construction; none without XFixes.
    std::optional<qint64> current() const override;

private:
    bool m_available = false;
    qint64 m_count = 0;
};
