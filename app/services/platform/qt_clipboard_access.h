// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/clipboard_access.h"

// The clipboard through Qt's own (X11, or Wayland while our window has the focus).
class QtClipboardAccess : public ClipboardAccess {
public:
    // writesWithoutFocus: false on Wayland, where Qt may write only while focused.
    explicit QtClipboardAccess(bool writesWithoutFocus = true);

    // Reads through Qt, which waits on the owner for each format: meant for desktops where
    // nothing better is at hand (and for tests without a display).
    QFuture<ClipboardSnapshot> snapshot() override;
    void restore(const ClipboardSnapshot& snapshot) override;
    QString text() override;
    void setText(const QString& text, bool temporary, std::function<void()> onFetched) override;
    bool writesWithoutFocus() const override { return m_writesWithoutFocus; }

protected:
    // Every format Qt sees, read one by one; those still unread at the deadline are named
    // in notKept.
    static ClipboardSnapshot readNow(int deadlineMs);

private:
    bool m_writesWithoutFocus;
};
