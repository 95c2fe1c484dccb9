// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/clipboard_access.h"

// The clipboard through Qt's own (X11, or Wayland while our window has the focus).
class QtClipboardAccess : public ClipboardAccess {
public:
    // writesWithoutFocus: false on Wayland, where Qt may write only while focused.
    explicit QtClipboardAccess(bool writesWithoutFocus = true);

    ClipboardSnapshot snapshot() override;
    void restore(const ClipboardSnapshot& snapshot) override;
    QString text() override;
    void setText(const QString& text, bool temporary, std::function<void()> onFetched) override;
    bool writesWithoutFocus() const override { return m_writesWithoutFocus; }

private:
    bool m_writesWithoutFocus;
};
