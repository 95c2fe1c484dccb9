// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// Every format the clipboard held at one moment, to be put back later.
struct ClipboardSnapshot {
    QList<std::pair<QString, QByteArray>> formats;
    // Formats the owner offered but did not hand over whole before the deadline.
    QStringList notKept;
    bool isEmpty() const { return formats.isEmpty(); }
};

// The clipboard as the desktop lets this program reach it.
class ClipboardAccess {
public:
    // One deadline for reading every format of a snapshot.
    static constexpr int kSnapshotDeadlineMs = 2000;

    virtual ~ClipboardAccess() = default;

    // Every format the clipboard holds now, read without blocking the caller; formats
    // that did not arrive whole by the deadline are left out and named in notKept.
    virtual QFuture<ClipboardSnapshot> snapshot() = 0;
    // Puts the formats back. An empty snapshot (the clipboard was empty) clears the
    // clipboard, so nothing of ours is left there.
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
