// SPDX-License-Identifier: MIT
#include "app/ui/screens/full_window_view.h"

#include "app/providers/app_settings_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/services/platform/app_actions.h"
#include "app/ui/components/spinner.h"
#include "app/ui/components/spread_row.h"
#include "app/ui/components/view_style.h"
#include "app/ui/models/full_window_sidebar.h"
#include "app/ui/screens/full_window_controller.h"
#include "app/ui/screens/run_stats_line.h"
#include "app/ui/screens/sidebar_list_model.h"
#include "app/ui/screens/sidebar_row_delegate.h"
#include "app/ui/screens/text_formats.h"
#include "app/ui/screens/tier_selector_button.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Fixed, so all width gained by resizing the window goes to the input and output panes, which
// share it equally.
constexpr int kSidebarWidth = 280;
constexpr int kHeaderHeight = 40;
constexpr int kRunClockMs = 100;
constexpr int kNoticeMs = 1000;
// Counted in UTF-16 units, not bytes: 131072 of them are inserted per event-loop turn by
// loadInputFrom.
constexpr qsizetype kInputSlice = 128 * 1024;

// A shape other than VLine gets the horizontal role, so pass VLine for a line between columns. The
// caller's layout takes ownership, as nothing is parented here.
QFrame* divider(QFrame::Shape shape)
{
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setProperty("themeRole", shape == QFrame::VLine ? u"verticalDivider"_s : u"divider"_s);
    return line;
}

// Builds the strip over a pane and hands its layout back through row, so the caller can append
// stretches and buttons after the title. The pointer must not be null. The layout belongs to the
// returned widget.
QWidget* paneHeader(const QString& title, QHBoxLayout** row)
{
    auto* header = new QWidget;
    // A fixed height keeps the two panes level, although only the output header carries buttons
    // that come and go.
    header->setFixedHeight(kHeaderHeight);
    *row = new QHBoxLayout(header);
    (*row)->setContentsMargins(0, 0, 0, 0);
    (*row)->setSpacing(6);
    (*row)->addWidget(ViewStyle::label(title, u"titleSmall"_s));
    return header;
}

// Ctrl+Enter, as in the palette: only the main Enter key counts.
bool isPasteBackChord(const QKeyEvent* key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Ctrl with the keypad's Enter carries KeypadModifier and is refused; Ctrl with the main Enter
    // passes. Meta is accepted in place of Ctrl, and extra modifiers such as Shift don't stop the
    // match.
    return enter && (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
           !(key->modifiers() & Qt::KeypadModifier);
}

// A label for text that changes in length while the user types.
QLabel* statsLabel()
{
    QLabel* label = ViewStyle::label(QString(), u"bodySmall"_s, u"variant"_s);
    // With the Ignored policy the text's width sets no minimum for the column, so a long line of
    // figures can't push its pane wider than the other one.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

// User actions go out to m_controller and m_sidebar, and their state comes back through signals:
// changed redraws by render, inputReplaced reloads the input pane, screenStarted resets what the
// view keeps by itself. The four build calls must come before the connects, which use the widgets
// that those calls create.
FullWindowView::FullWindowView(StateContainer& state, FullWindowController& controller,
                               FullWindowSidebar& sidebar, AppActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_controller(controller)
    , m_sidebar(sidebar)
{
    setObjectName(u"fullWindow"_s);
    setAccessibleName(u"Quellor Text"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 12);
    layout->setSpacing(6);
    layout->addWidget(buildAppBar(actions));

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    layout->addLayout(body, 1);
    body->addWidget(buildSidebar());
    body->addWidget(divider(QFrame::VLine));
    body->addWidget(buildInputPane(), 1);
    body->addWidget(divider(QFrame::VLine));
    body->addWidget(buildOutputPane(), 1);

    m_runClock.setInterval(kRunClockMs);
    // The clock redraws only the output side. The sidebar and the tier button don't depend on
    // elapsed time, so they wait for changed.
    connect(&m_runClock, &QTimer::timeout, this, &FullWindowView::renderOutput);
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(kNoticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, m_notice, &QWidget::hide);
    connect(&m_controller, &FullWindowController::changed, this, &FullWindowView::render);
    connect(&m_controller, &FullWindowController::inputReplaced, this, &FullWindowView::loadInput);
    connect(&m_controller, &FullWindowController::screenStarted, this,
            &FullWindowView::onScreenStarted);
    connect(&m_sidebar, &FullWindowSidebar::focusListRequested, this, [this] {
        // A run that ends after the screen went away gives no focus.
        if (m_list->isVisible())
            m_list->setFocus();
    });
    connect(&m_sidebar, &FullWindowSidebar::focusSearchFieldRequested, m_search,
            qOverload<>(&QWidget::setFocus));
    connect(&m_sidebar, &FullWindowSidebar::searchFieldClearRequested, m_search, &QLineEdit::clear);
    // Rows outside the model are dropped before the index is narrowed to int, so a request that no
    // longer fits the current list scrolls nowhere.
    connect(&m_sidebar, &FullWindowSidebar::revealRequested, this, [this](qsizetype row) {
        if (row >= 0 && row < m_listModel->rowCount())
            m_list->scrollTo(m_listModel->index(int(row)), QAbstractItemView::PositionAtCenter);
    });
    // Fills labels and sets visibility once from the current state, as nothing else does so until
    // the first changed arrives.
    render();
}

// Creates m_tier, which render and showTierMenu both use. The leading stretch pushes the controls
// to the right edge, which is why showTierMenu has to keep its menu from running past it.
QWidget* FullWindowView::buildAppBar(AppActions& actions)
{
    auto* barWidget = new QWidget;
    barWidget->setObjectName(u"appBar"_s);
    auto* bar = new QHBoxLayout(barWidget);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(4);
    bar->addStretch();
    m_tier = new TierSelectorButton;
    connect(m_tier, &QAbstractButton::clicked, this, &FullWindowView::showTierMenu);
    bar->addWidget(m_tier);
    QToolButton* settings = ViewStyle::iconButton(IconName::settings, u"Settings"_s, u"Settings"_s);
    settings->setObjectName(u"settingsButton"_s);
    // Naming actions as the context object ends the connection when actions is destroyed, so the
    // captured reference isn't used after that. The menu entries below do the same.
    connect(settings, &QToolButton::clicked, &actions, [&actions] { actions.openPreferences(); });
    bar->addWidget(settings);
    QToolButton* more = ViewStyle::iconButton(IconName::more, u"More"_s, u"More"_s);
    more->setObjectName(u"moreButton"_s);
    // The button opens its menu on press by itself, so it needs no clicked handler, unlike the
    // tier button, whose menu is built anew for each click.
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    menu->setObjectName(u"moreMenu"_s);
    menu->addAction(u"Welcome to Quellor Text"_s, &actions,
                    [&actions] { actions.showOnboarding(); })
        ->setData(u"welcome"_s);
    menu->addAction(u"Documentation"_s, &actions, [&actions] { actions.openDocumentation(); })
        ->setData(u"docs"_s);
    menu->addAction(u"About Quellor Text"_s, &actions, [&actions] { actions.showAbout(); })
        ->setData(u"about"_s);
    more->setMenu(menu);
    bar->addWidget(more);
    return barWidget;
}

// Creates the search field, the group buttons, the list and the label that takes the list's place
// when there is nothing to show. The rows, the cursor and the pins belong to m_sidebar; the
// widgets here display them and pass input on.
QWidget* FullWindowView::buildSidebar()
{
    auto* side = new QWidget;
    side->setObjectName(u"sidebar"_s);
    side->setFixedWidth(kSidebarWidth);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(4);
    m_search = new QLineEdit;
    m_search->setObjectName(u"sidebarSearch"_s);
    m_search->setAccessibleName(u"Search transforms"_s);
    m_search->setPlaceholderText(u"Search transforms..."_s);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(ThemeIcons::icon(IconName::search, IconRole::onSurfaceVariant),
                        QLineEdit::LeadingPosition);
    m_search->installEventFilter(this);
    // textEdited reports the user's edits but not text set by code, so the clear call made for
    // searchFieldClearRequested doesn't come back here as a new query.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.searchQueryProvider().replace(text);
        // moveCursor takes a distance, so minus the current index aims at the first row: with the
        // cursor at 7 the move is -7. The query is replaced first, so the index is read from the
        // state that follows it.
        m_sidebar.moveCursor(-m_sidebar.cursorIndex());
    });
    sideLayout->addWidget(m_search);

    m_groupButtons = new QWidget;
    auto* groupRow = new QHBoxLayout(m_groupButtons);
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->setSpacing(2);
    groupRow->addStretch();
    QToolButton* expandAll = ViewStyle::iconButton(IconName::expandAll, u"Expand all"_s,
                                                   u"Expand all"_s, IconRole::onSurfaceVariant, 16);
    expandAll->setObjectName(u"expandAll"_s);
    connect(expandAll, &QToolButton::clicked, &m_sidebar, &FullWindowSidebar::expandAllGroups);
    QToolButton* collapseAll =
        ViewStyle::iconButton(IconName::collapseAll, u"Collapse all"_s, u"Collapse all"_s,
                              IconRole::onSurfaceVariant, 16);
    collapseAll->setObjectName(u"collapseAll"_s);
    connect(collapseAll, &QToolButton::clicked, &m_sidebar, &FullWindowSidebar::collapseAllGroups);
    groupRow->addWidget(expandAll);
    groupRow->addWidget(collapseAll);
    sideLayout->addWidget(m_groupButtons);

    m_list = new QListView;
    m_list->setObjectName(u"sidebarList"_s);
    m_list->setAccessibleName(u"Transforms"_s);
    m_listModel = new SidebarListModel(m_sidebar, m_list);
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new SidebarRowDelegate(m_list));
    m_list->setMouseTracking(true);
    // The highlighted row is the sidebar's cursor, not a selection of the view. Turning selection
    // off avoids a second highlight that could disagree with it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->installEventFilter(this);
    // A scroll area receives keys and focus itself but mouse events on its viewport, so
    // eventFilter has to watch both objects.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { m_sidebar.tapRow(index.row()); });
    sideLayout->addWidget(m_list, 1);
    m_empty = ViewStyle::label(u"No matching transforms"_s, u"bodyMedium"_s, u"variant"_s);
    m_empty->setObjectName(u"sidebarEmpty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    sideLayout->addWidget(m_empty, 1);
    return side;
}

// Creates the editor whose edits feed the controller. Text from the other direction enters only
// through loadInput, not through render.
QWidget* FullWindowView::buildInputPane()
{
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QHBoxLayout* header = nullptr;
    column->addWidget(paneHeader(u"Input"_s, &header));
    header->addStretch();
    m_input = new QPlainTextEdit;
    m_input->setObjectName(u"inputPane"_s);
    m_input->setAccessibleName(u"Input"_s);
    m_input->setPlaceholderText(u"Paste or type text here..."_s);
    m_input->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Tab moves on to the next control instead of inserting a tab character, so the keyboard user
    // isn't caught in the pane.
    m_input->setTabChangesFocus(true);
    m_input->installEventFilter(this);
    // Loading also fires textChanged. Without the m_rendering check, clearing the pane would empty
    // the controller's input, and each loaded slice would overwrite the whole text with the part
    // inserted so far.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_rendering)
            m_controller.setInputText(m_input->toPlainText());
    });
    column->addWidget(m_input, 1);
    m_inputStats = statsLabel();
    m_inputStats->setObjectName(u"inputStats"_s);
    column->addWidget(m_inputStats);
    return pane;
}

// Creates the output pane with its header actions, error label and footer. What shows at a given
// moment is decided in renderOutput; the hide calls here only settle the state before the first
// render.
QWidget* FullWindowView::buildOutputPane()
{
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QHBoxLayout* header = nullptr;
    column->addWidget(paneHeader(u"Output"_s, &header));
    m_outputBusy = new Spinner(14);
    m_outputBusy->setObjectName(u"outputSpinner"_s);
    header->addWidget(m_outputBusy);
    header->addStretch();
    m_notice = ViewStyle::label(u"Copied to clipboard"_s, u"bodySmall"_s);
    m_notice->setObjectName(u"copiedNotice"_s);
    m_notice->setProperty("themeRole", u"notice"_s);
    m_notice->hide();
    header->addWidget(m_notice);
    m_useAsInput = ViewStyle::iconButton(IconName::back, u"Use as input"_s, u"Use as input"_s);
    m_useAsInput->setObjectName(u"useAsInput"_s);
    connect(m_useAsInput, &QToolButton::clicked, &m_controller,
            &FullWindowController::useOutputAsInput);
    header->addWidget(m_useAsInput);
    m_copy = ViewStyle::iconButton(IconName::copy, u"Copy to clipboard"_s, u"Copy to clipboard"_s);
    m_copy->setObjectName(u"copyOutput"_s);
    connect(m_copy, &QToolButton::clicked, this, [this] {
        // Copies from the controller and not from the field, because the field may be showing an
        // error message instead of output. During a run this takes the text that has arrived so
        // far.
        QGuiApplication::clipboard()->setText(m_controller.outputText());
        m_notice->show();
        // Starting a running timer restarts it, so after repeated clicks the notice stays for a
        // full second after the last one.
        m_noticeTimer.start();
    });
    header->addWidget(m_copy);
    // Back to the window the text came from, as the palette's accept does; shown only when
    // the window grew from the palette, so there is a window to go back to.
    m_pasteBack = new QPushButton(u"Paste back"_s);
    m_pasteBack->setObjectName(u"pasteBack"_s);
    m_pasteBack->setProperty("themeRole", u"filled"_s);
    m_pasteBack->setAccessibleName(u"Paste back into the source window"_s);
    m_pasteBack->setToolTip(
        u"Paste the output over the selection in the window you came from (Ctrl+Enter)"_s);
    m_pasteBack->setCursor(Qt::PointingHandCursor);
    connect(m_pasteBack, &QPushButton::clicked, &m_controller, &FullWindowController::pasteBack);
    header->addWidget(m_pasteBack);
    // A failed run that had begun to answer names its error here and keeps its text below.
    m_outputError = ViewStyle::label(QString(), u"bodyMedium"_s, u"error"_s);
    m_outputError->setObjectName(u"outputError"_s);
    m_outputError->setWordWrap(true);
    m_outputError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_outputError->setAccessibleName(u"Error"_s);
    m_outputError->hide();
    column->addWidget(m_outputError);
    m_output = new QPlainTextEdit;
    m_output->setObjectName(u"outputPane"_s);
    m_output->setAccessibleName(u"Output"_s);
    m_output->setReadOnly(true);
    m_output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_output->setTabChangesFocus(true);
    // Read-only fields still receive keys; the filter is what makes the paste-back chord work
    // while the output has the focus.
    m_output->installEventFilter(this);
    column->addWidget(m_output, 1);
    // What failed can be mended in Settings (a key, a model, a linked file): one click there.
    m_openSettings = new QPushButton(u"Open Settings"_s);
    m_openSettings->setObjectName(u"openSettingsForError"_s);
    m_openSettings->setCursor(Qt::PointingHandCursor);
    m_openSettings->hide();
    connect(m_openSettings, &QPushButton::clicked, &m_controller,
            &FullWindowController::openSettingsForError);
    column->addWidget(m_openSettings, 0, Qt::AlignLeft);
    m_outputStats = ViewStyle::label(QString(), u"bodySmall"_s, u"variant"_s);
    m_outputStats->setObjectName(u"outputStats"_s);
    m_runLine = new RunStatsLine;
    auto* footer = new SpreadRow(m_outputStats, m_runLine);
    footer->setObjectName(u"outputFooter"_s);
    column->addWidget(footer);
    return pane;
}

// Watches the search field, the list, its viewport and both text panes. Returning true ends the
// event here; false lets the widget handle it. The order matters: the paste-back chord is tested
// first, then sidebar keys, then menus and mouse presses.
bool FullWindowView::eventFilter(QObject* watched, QEvent* event)
{
    // Events that come while the sidebar is being built find no list yet.
    if (!m_list)
        return QWidget::eventFilter(watched, event);
    // On a trip from the palette, Ctrl+Enter is the way back, before the panes and the
    // sidebar read the key (the input pane would take it as a line break).
    if (event->type() == QEvent::KeyPress && m_controller.sourceKnown() &&
        isPasteBackChord(static_cast<QKeyEvent*>(event))) {
        // The key is swallowed whether or not the button is enabled at that moment, so on a trip
        // from the palette the chord can't turn into a line break in the input.
        m_controller.pasteBack();
        return true;
    }
    if (watched == m_list || watched == m_search) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // Both widgets are asked, rather than going by whether this is a FocusIn or a
            // FocusOut, so focus passing from the search field to the list still counts as inside
            // the sidebar.
            const bool inside = m_list->hasFocus() || m_search->hasFocus();
            m_sidebar.setListHasFocus(inside);
            m_sidebar.setSearchFieldHasFocus(m_search->hasFocus());
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The sidebar gets the first say on keys from both widgets. A key it doesn't handle
            // goes on as usual, which is how letters still reach the search field.
            return m_sidebar.handleListKey(key->key(), key->modifiers());
        }
    }
    if (watched == m_list && event->type() == QEvent::ContextMenu) {
        // From the keyboard (the menu key): the menu of the cursor row.
        auto* menu = static_cast<QContextMenuEvent*>(event);
        if (menu->reason() == QContextMenuEvent::Keyboard) {
            // A keyboard request has no useful pointer position, so the menu is opened at the
            // centre of the cursor row's rectangle, converted from viewport to screen coordinates.
            const int row = int(m_sidebar.cursorIndex());
            const QRect rect = m_list->visualRect(m_listModel->index(row));
            showPinMenu(row, m_list->viewport()->mapToGlobal(rect.center()));
            return true;
        }
    }
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::ContextMenu) {
            auto* menu = static_cast<QContextMenuEvent*>(event);
            // On blank space below the rows indexAt gives an invalid index with row -1, and
            // showPinMenu opens nothing when the model has no row to offer.
            showPinMenu(m_list->indexAt(menu->pos()).row(), menu->globalPos());
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A press on the pin is kept from the list, which would otherwise take it as a press
            // on the row. Elsewhere pressOnPin returns false and the list goes on to its clicked
            // signal and tapRow.
            if (mouse->button() == Qt::LeftButton && pressOnPin(mouse->position().toPoint()))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true only if a pin was toggled. The position must be in viewport coordinates, the same
// system that visualRect uses for the pin's rectangle.
bool FullWindowView::pressOnPin(const QPoint& viewportPos)
{
    // The pin button pins or unpins; the rest of the row applies the transform.
    const QModelIndex index = m_list->indexAt(viewportPos);
    const NavRow* row = m_listModel->rowAt(index.row());
    if (!row || row->isHeader())
        return false;
    if (!SidebarRowDelegate::pinSlot(m_list->visualRect(index)).contains(viewportPos))
        return false;
    m_sidebar.togglePinAt(index.row());
    return true;
}

// Opens the one-entry pin menu for a transform row; group headers and rows the model doesn't know
// get none. Both the mouse and the keyboard path of eventFilter end here.
void FullWindowView::showPinMenu(int row, const QPoint& globalPos)
{
    const NavRow* navRow = m_listModel->rowAt(row);
    if (!navRow || navRow->isHeader())
        return;
    const TransformListTile tile = m_sidebar.tile(row);
    QMenu menu(this);
    menu.setObjectName(u"pinMenu"_s);
    menu.addAction(ThemeIcons::icon(tile.isPinned ? IconName::pinFilled : IconName::pin,
                                    tile.isPinned ? IconRole::primary : IconRole::onSurfaceVariant),
                   tile.pinTooltip(), this, [this, row] { m_sidebar.togglePinAt(row); });
    // exec blocks until the menu closes, so the menu can live on the stack.
    menu.exec(globalPos);
}

void FullWindowView::onScreenStarted()
{
    // A fresh screen: the panes from their tops, no passing notice, the focus placed anew.
    m_noticeTimer.stop();
    m_notice->hide();
    m_list->scrollToTop();
    m_focusPlaced = false;
    // Deferred to the next event-loop turn. If the view isn't visible or enabled by then,
    // placeFocus leaves m_focusPlaced false, and showEvent or changeEvent tries again.
    QTimer::singleShot(0, this, &FullWindowView::placeFocus);
}

void FullWindowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_focusPlaced)
        QTimer::singleShot(0, this, &FullWindowView::placeFocus);
}

// Catches the moment the window is enabled again, after a time when placeFocus had to give up
// because the view was disabled.
void FullWindowView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && isEnabled() && !m_focusPlaced)
        QTimer::singleShot(0, this, &FullWindowView::placeFocus);
}

// Keys that a child leaves unhandled travel up to this widget. The watched widgets have already
// met the chord in eventFilter, so this covers the remaining controls.
void FullWindowView::keyPressEvent(QKeyEvent* event)
{
    // What the focused control left over (a button, the tier selector) ends here.
    if (m_controller.sourceKnown() && isPasteBackChord(event)) {
        m_controller.pasteBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FullWindowView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Closed or put away: shown again later, it is no trip back to where the text was.
    m_controller.forgetSource();
}

void FullWindowView::placeFocus()
{
    // Where the user starts: vim mode, the list; an empty input, the input; otherwise the
    // search for a transform to apply.
    // A dialog over the window holds the focus; the place is taken once it closes.
    if (!isVisible() || !isEnabled() || m_focusPlaced)
        return;
    // Marks the placement as done for this screen. Several deferred calls may be queued; the first
    // that gets this far wins, and later ones leave the focus where the user has moved it since.
    m_focusPlaced = true;
    if (m_state.appSettingsProvider().value().vimModeEnabled)
        m_list->setFocus();
    else if (m_controller.inputText().isEmpty())
        m_input->setFocus();
    else
        m_search->setFocus();
}

// Replaces the pane's content with the controller's input. Raising the generation first makes any
// load still in progress stop at its next slice, so two texts can't be mixed.
void FullWindowView::loadInput()
{
    // Held as a value, so all slices come from the same text even if the controller's input
    // changes before the last one is in.
    const QString text = m_controller.inputText();
    const int generation = ++m_inputGeneration;
    m_rendering = true;
    m_input->clear();
    m_rendering = false;
    if (text.isEmpty()) {
        // An earlier load that was just cut off may have left the pane read-only, and no slice
        // will follow here to release it.
        m_input->setReadOnly(false);
        return;
    }
    // No typing into a half-loaded text.
    m_input->setReadOnly(true);
    loadInputFrom(text, 0, generation);
}

void FullWindowView::loadInputFrom(const QString& text, qsizetype from, int generation)
{
    // A large text goes in slice by slice, one per event-loop turn, so the window keeps
    // painting and answering while megabytes are laid out.
    if (generation != m_inputGeneration)
        return;
    // A text of 300000 units goes in as 0 to 131072, then to 262144, then to 300000. The first
    // slice is inserted directly by loadInput, the other two in later turns.
    qsizetype end = std::min(text.size(), from + kInputSlice);
    // A character outside the basic plane takes two units. If the unit at 131071 is the first half
    // of such a pair, the slice ends at 131073 instead of 131072, so the pair isn't split.
    if (end < text.size() && text.at(end - 1).isHighSurrogate())
        ++end;
    m_rendering = true;
    // A separate cursor on the document appends at the end without disturbing the caret or a
    // selection the user makes during the load.
    QTextCursor cursor(m_input->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text.mid(from, end - from));
    m_rendering = false;
    if (end < text.size()) {
        // With this as context the pending slice is dropped if the view is destroyed. The captured
        // text shares its data, so the capture doesn't copy megabytes each turn.
        QTimer::singleShot(0, this,
                           [this, text, end, generation] { loadInputFrom(text, end, generation); });
        return;
    }
    m_input->setReadOnly(false);
    m_input->moveCursor(QTextCursor::End);
}

// Runs on every changed, so it leaves the input pane alone: writing text there would move the
// caret under the user's hands.
void FullWindowView::render()
{
    m_rendering = true;
    m_tier->setText(m_controller.tierSelectorLabel());
    m_tier->setToolTip(m_controller.tierSelectorTooltip());
    m_tier->setAccessibleName(u"Model tier: "_s + m_controller.tierSelectorLabel());
    m_tier->setLocked(m_controller.tierOverrideSet());
    // The new label may be longer or shorter, so the layout is told to ask for the button's size
    // again.
    m_tier->updateGeometry();
    m_inputStats->setText(m_controller.inputStats());
    m_rendering = false;
    renderSidebar();
    renderOutput();
}

void FullWindowView::renderSidebar()
{
    m_groupButtons->setVisible(m_sidebar.showsGroupButtons());
    const auto empty = m_sidebar.emptyText();
    if (empty)
        m_empty->setText(*empty);
    // The label and the list have the same stretch in one layout and opposite visibility, so
    // exactly one of them fills the space.
    m_empty->setVisible(empty.has_value());
    m_list->setVisible(!empty.has_value());
}

// Derives the whole output side from the controller. It runs on each changed and every 100 ms
// while the clock ticks, so it must be cheap and harmless to repeat.
void FullWindowView::renderOutput()
{
    const bool running = m_controller.isRunning();
    const QString& output = m_controller.outputText();
    const auto& error = m_controller.errorText();
    m_outputBusy->setVisible(running);
    // A failed run's partial text can be read and copied, not used as the next input.
    m_useAsInput->setVisible(!output.isEmpty() && !running && !error);
    m_copy->setVisible(!output.isEmpty());
    m_pasteBack->setVisible(m_controller.sourceKnown());
    // Visibility follows the trip from the palette and enabling follows the result, so during a
    // run the button can keep its place while it is disabled.
    m_pasteBack->setEnabled(m_controller.canPasteBack());
    ViewStyle::setThemeRole(m_output, error ? u"errorField"_s : QString());
    // The error stands in the field; when text had arrived before it, that text stays
    // there and the error is named above it.
    const bool partialKept = error && !output.isEmpty();
    m_outputError->setVisible(partialKept);
    m_outputError->setText(partialKept ? *error : QString());
    // Three cases: no error shows the output; an error with no output shows the error; an error
    // after "abc" had arrived keeps "abc" here and puts the error in the label above.
    const QString& shown = error && !partialKept ? *error : output;
    // setPlainText resets the scroll position and the selection. Without this comparison each
    // clock tick would do that to a text the user is reading.
    if (m_outputShown != shown) {
        m_output->setPlainText(shown);
        m_outputShown = shown;
    }
    m_openSettings->setVisible(error && m_controller.errorSettingsPage());
    m_output->setPlaceholderText(running ? u"Generating…"_s
                                 : error ? QString()
                                         : u"Select a transform to see the result..."_s);
    // Counts the output, not the text shown, so an error message standing in the field isn't
    // counted as a result.
    m_outputStats->setText(formatTextStats(output));
    const auto& stats = m_controller.runStats();
    m_runLine->setVisible(stats.has_value());
    if (stats) {
        m_runLine->setStats(m_controller.runStatsLine(), m_controller.runStatsTooltip(),
                            stats->tierLocked);
    }
    // The line keeps counting while the run is unfinished.
    const bool ticking = stats && !stats->elapsedMicroseconds;
    // Starting an active timer would restart its interval, and renders arriving faster than every
    // 100 ms would then keep putting the next tick off.
    if (ticking && !m_runClock.isActive())
        m_runClock.start();
    else if (!ticking)
        m_runClock.stop();
}

namespace {
// Wide enough for a model id and its price.
constexpr int kTierDetailWidth = 320;
} // namespace

// Builds the menu afresh for each click, so names, details and the check mark match the
// controller's current state.
void FullWindowView::showTierMenu()
{
    QMenu menu(this);
    menu.setObjectName(u"tierMenu"_s);
    // A disabled entry serves as the heading: it can be read but not chosen.
    menu.addAction(u"Model tier for AI transforms"_s)->setEnabled(false);
    menu.addSeparator();
    for (const TierMenuRow& row : m_controller.tierMenu()) {
        // The detail stands right-aligned in the menu's second column; a long one (an error)
        // is shortened whole, with all of it in the tooltip.
        const QString detail =
            menu.fontMetrics().elidedText(row.detail, Qt::ElideRight, kTierDetailWidth);
        // QMenu sets the text after a tab in its second column, where shortcuts usually stand.
        QAction* action = menu.addAction(row.name + u'\t' + detail);
        action->setIcon(row.checked ? ThemeIcons::icon(IconName::check, IconRole::primary)
                                    : QIcon());
        // Some platforms leave icons out of menus by default, which would hide the mark on the
        // current choice.
        action->setIconVisibleInMenu(true);
        if (row.detailIsError || detail != row.detail)
            action->setToolTip(row.detail);
        // Copied out because the rows live only as long as the loop, while the action is triggered
        // later, inside exec.
        const TierChoice choice = row.choice;
        connect(action, &QAction::triggered, this,
                [this, choice] { m_controller.chooseTier(choice); });
    }
    // Under the button, kept inside the window: the button sits at the window's right edge,
    // where a menu opened at its left corner ran past the edge and lost its details.
    const QSize size = menu.sizeHint().boundedTo(menu.maximumSize());
    const QRect window(mapToGlobal(QPoint(0, 0)), this->size());
    const QPoint below = m_tier->mapToGlobal(QPoint(0, m_tier->height()));
    // right() is the last pixel inside, hence the + 1. With the view from 100 to 1099, the button
    // at 1000 and a menu 400 wide, x is min(1000, 1100 - 400) = 700. A menu 1200 wide would give
    // -100, and the outer max then holds it at the left edge, 100.
    const int x = std::max(window.left(), std::min(below.x(), window.right() + 1 - size.width()));
    menu.exec(QPoint(x, below.y()));
}
