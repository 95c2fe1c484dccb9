// SPDX-License-Identifier: MIT
#include "app/ui/preferences/preferences_dialog.h"

#include "app/ui/preferences/preferences_sidebar.h"
#include "halvark_core/settings/settings_page.h"
#include "halvark_core/settings/settings_widgets.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Room kept between the panel and the window's edges when the window is small.
constexpr int kWindowMargin = 16;
constexpr int kPageMargin = 24;

} // namespace

PreferencesDialog::PreferencesDialog(std::vector<Page> pages, QWidget* host)
    : ButtonDialog(host)
    , m_pages(std::move(pages))
{
    // A part of the host window, not a window of its own.
    setWindowFlags(Qt::Widget);
    setObjectName(u"preferencesDialog"_s);
    setAccessibleName(u"Settings"_s);
    setWindowTitle(u"Settings"_s);
    setProperty("themeRole", u"scrim"_s);
    setAttribute(Qt::WA_StyledBackground);
    hide();

    m_panel = new QFrame(this);
    m_panel->setObjectName(u"preferencesPanel"_s);
    m_panel->setProperty("themeRole", u"dialogPanel"_s);
    auto* row = new QHBoxLayout(m_panel);
    // Inside the panel's one-pixel border; the sidebar rounds its own outer corners, so
    // nothing covers the panel's rounded ones.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);

    m_sidebar = new PreferencesSidebar;
    m_sidebar->setFixedWidth(kSidebarWidth);
    for (const Page& page : m_pages)
        m_sidebar->addItem(page.page->icon(), page.page->title());
    row->addWidget(m_sidebar);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setProperty("themeRole", u"verticalDivider"_s);
    row->addWidget(divider);

    auto* detail = new QVBoxLayout;
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(0);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(kPageMargin, 16, 12, 12);
    m_title = new QLabel;
    m_title->setObjectName(u"pageHeader"_s);
    m_title->setProperty("textStyle", u"titleLarge"_s);
    m_title->setTextFormat(Qt::PlainText);
    headerRow->addWidget(m_title, 1);
    m_close = settings_widgets::iconButton(IconName::close, u"Close"_s);
    m_close->setObjectName(u"closeSettings"_s);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(m_close);
    detail->addLayout(headerRow);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setProperty("themeRole", u"divider"_s);
    detail->addWidget(line);
    m_stack = new QStackedWidget;
    detail->addWidget(m_stack, 1);
    row->addLayout(detail, 1);

    m_scrollAreas.resize(m_pages.size(), nullptr);
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        m_stack->addWidget(new QWidget); // replaced by the page's content on first show

    connect(m_sidebar, &PreferencesSidebar::itemChosen, this,
            [this](int index) { showIndex(index, true); });
    host->installEventFilter(this);
    placePanel();
}

PreferencesDialog::~PreferencesDialog()
{
    for (const QPointer<QWidget>& widget : std::as_const(m_rested)) {
        if (widget)
            widget->setEnabled(true);
    }
}

int PreferencesDialog::indexOf(PreferencesCategory category) const
{
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i].category == category)
            return int(i);
    }
    return 0;
}

PreferencesCategory PreferencesDialog::currentCategory() const
{
    return m_pages.at(std::size_t(m_current)).category;
}

QWidget* PreferencesDialog::pageContent(PreferencesCategory category)
{
    const int index = indexOf(category);
    QScrollArea*& area = m_scrollAreas[std::size_t(index)];
    if (!area) {
        area = new QScrollArea;
        area->setObjectName(u"page_"_s + preferences_category::valueName(category));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setFocusPolicy(Qt::NoFocus);
        QWidget* content = m_pages[std::size_t(index)].page->createWidget();
        content->setContentsMargins(kPageMargin, 16, kPageMargin, kPageMargin);
        content->setAutoFillBackground(false);
        area->setWidget(content);
        area->viewport()->setAutoFillBackground(false);
        QWidget* placeholder = m_stack->widget(index);
        m_stack->insertWidget(index, area);
        m_stack->removeWidget(placeholder);
        delete placeholder;
    }
    return area->widget();
}

void PreferencesDialog::showIndex(int index, bool animate)
{
    if (index < 0 || index >= int(m_pages.size()))
        return;
    m_current = index;
    const PreferencesCategory category = m_pages[std::size_t(index)].category;
    pageContent(category);
    m_stack->setCurrentIndex(index);
    m_title->setText(m_pages[std::size_t(index)].page->title());
    m_sidebar->setCurrentIndex(index, animate);
}

void PreferencesDialog::select(PreferencesCategory category)
{
    showIndex(indexOf(category), isVisible());
}

void PreferencesDialog::openOn(PreferencesCategory category)
{
    // Each opening starts fresh: the asked page, every page at its top.
    for (QScrollArea* area : m_scrollAreas) {
        if (area)
            area->verticalScrollBar()->setValue(0);
    }
    showIndex(indexOf(category), false);
    placePanel();
    setResult(0);
    if (isHidden())
        restHost();
    show();
    raise();
    m_sidebar->item(m_current)->setFocus(Qt::PopupFocusReason);
}

void PreferencesDialog::restHost()
{
    // The window behind takes no key, click, focus or shortcut while Settings is open: its
    // content is disabled, and what had the focus gets it back on closing.
    QWidget* host = parentWidget();
    if (!host)
        return;
    QWidget* focus = host->window()->focusWidget();
    m_returnFocus = focus && host->isAncestorOf(focus) && !isAncestorOf(focus) ? focus : nullptr;
    m_rested.clear();
    for (QWidget* child : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != this && !child->isWindow() && child->isEnabled()) {
            child->setEnabled(false);
            m_rested.append(child);
        }
    }
}

void PreferencesDialog::wakeHost()
{
    for (const QPointer<QWidget>& widget : std::as_const(m_rested)) {
        if (widget)
            widget->setEnabled(true);
    }
    m_rested.clear();
    // Only to a control still on screen: the palette may have taken the window meanwhile.
    if (m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled())
        m_returnFocus->setFocus(Qt::PopupFocusReason);
    m_returnFocus = nullptr;
}

void PreferencesDialog::done(int result)
{
    // Open also while the window is hidden (closed to the tray with Settings showing).
    const bool wasOpen = !isHidden();
    ButtonDialog::done(result);
    if (!wasOpen)
        return;
    wakeHost();
    // The window is kept for the next opening; what a page held for this visit is not.
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (m_scrollAreas[i])
            m_pages[i].page->windowClosed(m_scrollAreas[i]->widget());
    }
}

void PreferencesDialog::placePanel()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    setGeometry(host->rect());
    const QSize available = host->size() - QSize(2 * kWindowMargin, 2 * kWindowMargin);
    const QSize size = kPanelSize.boundedTo(available).expandedTo(QSize(360, 240));
    const QRect panel(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    m_panel->setGeometry(panel);
}

bool PreferencesDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        placePanel();
    return QDialog::eventFilter(watched, event);
}

void PreferencesDialog::mousePressEvent(QMouseEvent* event)
{
    // A press on the dimmed layer, outside the panel, closes the window.
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        event->accept();
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void PreferencesDialog::paintEvent(QPaintEvent*)
{
    // The style sheet's scrim on a plain widget needs the styled-background paint.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

bool PreferencesDialog::focusNextPrevChild(bool next)
{
    // The window is modal inside its host: the focus cycles through the panel only.
    QWidget* current = QApplication::focusWidget();
    if (!current || !m_panel->isAncestorOf(current))
        current = m_sidebar->item(m_current);
    QWidget* candidate = current;
    for (int guard = 0; guard < 10000; ++guard) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == current)
            break;
        if (m_panel->isAncestorOf(candidate) && candidate->isVisibleTo(m_panel) &&
            candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}
