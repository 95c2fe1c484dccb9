// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QString>

class QWidget;

// One page of the Settings window: its entry in the sidebar and its content. The window
// asks for the content the first time the page is shown and keeps it; the content reads
// the shared state itself, so it stays current while the window is closed.
class SettingsPage {
public:
    virtual ~SettingsPage() = default;

    // The sidebar label, which is also the page's header.
    virtual QString title() const = 0;
    virtual QIcon icon() const = 0;
    // The page's content; the caller takes ownership.
    virtual QWidget* createWidget() = 0;
    // The window closed: `content` (made by createWidget) drops what it held only for this
    // visit (unsaved typing, a last result), so the next opening shows what is stored.
    virtual void windowClosed(QWidget* /*content*/) {}
};
