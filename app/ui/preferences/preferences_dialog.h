// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/settings/preferences_category.h"
#include "halvark_core/settings/button_dialog.h"
#include "halvark_core/settings/settings_page.h"

#include <QPointer>

#include <memory>
#include <vector>

class PreferencesSidebar;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// The Settings window: drawn inside the application's window, over a dimmed layer that
// covers it, an 820 by 600 panel (smaller when the window is) with clipped rounded
// corners: the sidebar of pages at the left, the page's header with a close button and
// the page scrolling below it at the right. Escape, the close button and a click on the
// dimmed layer close it. Tab and Shift+Tab stay inside the panel while it is open, and the
// window's own content takes no input until it closes.
//
// The window is made once and shown again on each opening; each page's content is made the
// first time the page is shown and kept, reading the shared state itself.
class PreferencesDialog : public ButtonDialog {
    Q_OBJECT

public:
    struct Page {
        PreferencesCategory category;
        std::unique_ptr<SettingsPage> page;
    };

    static constexpr QSize kPanelSize{820, 600};
    static constexpr int kSidebarWidth = 220;

    // `host` is the window it covers.
    PreferencesDialog(std::vector<Page> pages, QWidget* host);
    ~PreferencesDialog() override;

    // Shows the window on that page, scrolled to the top, with the focus on the page's item.
    void openOn(PreferencesCategory category);
    // Turns to that page (also while open).
    void select(PreferencesCategory category);
    PreferencesCategory currentCategory() const;
    // The content of a page, made if it was not yet.
    QWidget* pageContent(PreferencesCategory category);
    QWidget* panel() const { return m_panel; }
    PreferencesSidebar* sidebar() const { return m_sidebar; }
    QLabel* header() const { return m_title; }
    QToolButton* closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void done(int result) override;

private:
    int indexOf(PreferencesCategory category) const;
    void showIndex(int index, bool animate);
    void placePanel();
    void restHost();
    void wakeHost();

    std::vector<Page> m_pages;
    std::vector<QScrollArea*> m_scrollAreas;
    QWidget* m_panel = nullptr;
    PreferencesSidebar* m_sidebar = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_close = nullptr;
    QStackedWidget* m_stack = nullptr;
    int m_current = 0;
    QList<QPointer<QWidget>> m_rested;
    QPointer<QWidget> m_returnFocus;
};
