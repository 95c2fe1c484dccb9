// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

// Every format the clipboard held at one moment, to be put back later.
struct ClipboardSnapshot {
    QList<std::pair<QString, QByteArray>> formats;
    bool isEmpty() const { return formats.isEmpty(); }
};

// The clipboard as the desktop lets this program reach it.
class ClipboardAccess {
public:
    virtual ~ClipboardAccess() = default;

    // Every format the clipboard holds now; empty when it holds nothing or its owner does
    // not answer.
    virtual ClipboardSnapshot snapshot() = 0;
    // Puts the formats back; an empty snapshot leaves the clipboard as it is now.
    virtual void restore(const ClipboardSnapshot& snapshot) = 0;
    // The clipboard's plain text; empty when there is none.
    virtual QString text() = 0;
    // Puts the text on the clipboard. A temporary text is marked so clipboard managers keep
    // it out of their history; onFetched runs once, when a program first reads it.
    virtual void setText(const QString& text, bool temporary,
                         std::function<void()> onFetched = {}) = 0;
    // False where only the focused program may write the clipboard (Wayland without a
    // data-control protocol): the result must go there while our window has the focus,
    // and the user's clipboard cannot be put back afterwards.
    virtual bool writesWithoutFocus() const { return true; }
};
