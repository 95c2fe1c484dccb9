// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/qt_clipboard_access.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

// The X11 clipboard: snapshots are read on a connection and thread of their own (Qt's
// reads wait on the owner on the UI thread); writing goes through Qt, which serves our
// selection. A temporary text counts as fetched only when the program in the active
// window asks for it: a clipboard manager copying every new selection does not paste it.
class X11ClipboardAccess final : public QtClipboardAccess, public QAbstractNativeEventFilter {
public:
    // activeWindow: the window the user works in now, 0 when unknown.
    explicit X11ClipboardAccess(std::function<std::uint32_t()> activeWindow);
    ~X11ClipboardAccess() override;

    QFuture<ClipboardSnapshot> snapshot() override;
    void restore(const ClipboardSnapshot& snapshot) override;
    void setText(const QString& text, bool temporary, std::function<void()> onFetched) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool fromActiveClient(std::uint32_t requestor) const;

    std::function<std::uint32_t()> m_activeWindow;
    // Runs once when the active window's program asks for our temporary text.
    std::function<void()> m_onFetched;
};
