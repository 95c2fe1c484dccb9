// SPDX-License-Identifier: MIT
#include "app/ui/screens/full_window_view.h"

#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/services/platform/app_actions.h"
#include "app/ui/models/full_window_sidebar.h"
#include "app/ui/screens/full_window_controller.h"
#include "app/ui/screens/text_formats.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSidebarWidth = 280;
constexpr int kHeaderHeight = 40;
constexpr int kRunClockMs = 100;
constexpr int kNoticeMs = 1000;
constexpr qsizetype kInputSlice = 128 * 1024;

QToolButton* iconButton(const QString& glyph, const QString& tooltip)
{
    auto* button = new QToolButton;
    button->setText(glyph);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

QFrame* divider(QFrame::Shape shape)
{
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setProperty("themeRole", shape == QFrame::VLine ? u"verticalDivider"_s : u"divider"_s);
    return line;
}

QWidget* paneHeader(const QString& title, QHBoxLayout** row)
{
    auto* header = new QWidget;
    header->setFixedHeight(kHeaderHeight);
    *row = new QHBoxLayout(header);
    (*row)->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title);
    label->setProperty("textStyle", u"titleSmall"_s);
    (*row)->addWidget(label);
    return header;
}

} // namespace

FullWindowView::FullWindowView(StateContainer& state, FullWindowController& controller,
                               FullWindowSidebar& sidebar, AppActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_controller(controller)
    , m_sidebar(sidebar)
{
    setObjectName(u"fullWindow"_s);
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 12);

    // App bar: the tier selector, Settings and More.
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    m_tier = new QToolButton;
    m_tier->setObjectName(u"tierSelector"_s);
    m_tier->setProperty("themeRole", u"chip"_s);
    connect(m_tier, &QToolButton::clicked, this, &FullWindowView::showTierMenu);
    bar->addWidget(m_tier);
    auto* settings = iconButton(u"⚙"_s, u"Settings"_s);
    connect(settings, &QToolButton::clicked, &actions, [&actions] { actions.openPreferences(); });
    bar->addWidget(settings);
    auto* more = iconButton(u"⋮"_s, u"More"_s);
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    menu->addAction(u"Welcome to Quellor Text"_s, &actions,
                    [&actions] { actions.showOnboarding(); })
        ->setData(u"welcome"_s);
    menu->addAction(u"Documentation"_s, &actions, [&actions] { actions.openDocumentation(); })
        ->setData(u"docs"_s);
    menu->addAction(u"About Quellor Text"_s, &actions, [&actions] { actions.showAbout(); })
        ->setData(u"about"_s);
    more->setMenu(menu);
    bar->addWidget(more);
    layout->addLayout(bar);

    auto* body = new QHBoxLayout;
    layout->addLayout(body, 1);

    // Sidebar.
    auto* side = new QWidget;
    side->setFixedWidth(kSidebarWidth);
    side->setProperty("themeRole", u"sidebar"_s);
    side->setAttribute(Qt::WA_StyledBackground);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(u"Search transforms..."_s);
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.searchQueryProvider().replace(text);
        m_sidebar.moveCursor(-m_sidebar.cursorIndex());
    });
    sideLayout->addWidget(m_search);
    m_groupButtons = new QWidget;
    auto* groupRow = new QHBoxLayout(m_groupButtons);
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->addStretch();
    auto* expandAll = iconButton(u"⊞"_s, u"Expand all"_s);
    connect(expandAll, &QToolButton::clicked, &m_sidebar, &FullWindowSidebar::expandAllGroups);
    auto* collapseAll = iconButton(u"⊟"_s, u"Collapse all"_s);
    connect(collapseAll, &QToolButton::clicked, &m_sidebar, &FullWindowSidebar::collapseAllGroups);
    groupRow->addWidget(expandAll);
    groupRow->addWidget(collapseAll);
    sideLayout->addWidget(m_groupButtons);
    m_list = new QListWidget;
    m_list->setObjectName(u"sidebarList"_s);
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { m_sidebar.tapRow(item->data(Qt::UserRole).toInt()); });
    // Pinning from the row's menu (the row's own pin button is drawn on hover in the
    // model; a context menu is the widget-list equivalent).
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* item = m_list->itemAt(at);
        if (!item)
            return;
        const int row = item->data(Qt::UserRole).toInt();
        if (row < 0 || row >= m_sidebar.rows().size() || m_sidebar.rows().at(row).isHeader())
            return;
        QMenu menu(this);
        menu.addAction(m_sidebar.tile(row).pinTooltip(), this,
                       [this, row] { m_sidebar.togglePinAt(row); });
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    sideLayout->addWidget(m_list, 1);
    m_empty = new QLabel(u"No matching transforms"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    sideLayout->addWidget(m_empty, 1);
    body->addWidget(side);
    body->addWidget(divider(QFrame::VLine));

    // Input pane.
    auto* inputPane = new QVBoxLayout;
    QHBoxLayout* inputHeader = nullptr;
    inputPane->addWidget(paneHeader(u"Input"_s, &inputHeader));
    inputHeader->addStretch();
    m_input = new QPlainTextEdit;
    m_input->setObjectName(u"inputPane"_s);
    m_input->setPlaceholderText(u"Paste or type text here..."_s);
    m_input->setFont(mono);
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_rendering)
            m_controller.setInputText(m_input->toPlainText());
    });
    inputPane->addWidget(m_input, 1);
    m_inputStats = new QLabel;
    m_inputStats->setProperty("textTone", u"variant"_s);
    m_inputStats->setProperty("textStyle", u"bodySmall"_s);
    inputPane->addWidget(m_inputStats);
    body->addLayout(inputPane, 1);
    body->addWidget(divider(QFrame::VLine));

    // Output pane.
    auto* outputPane = new QVBoxLayout;
    QHBoxLayout* outputHeader = nullptr;
    outputPane->addWidget(paneHeader(u"Output"_s, &outputHeader));
    m_outputBusy = new QLabel(u"…"_s);
    outputHeader->addWidget(m_outputBusy);
    outputHeader->addStretch();
    m_notice = new QLabel(u"Copied to clipboard"_s);
    m_notice->hide();
    outputHeader->addWidget(m_notice);
    m_useAsInput = iconButton(u"←"_s, u"Use as input"_s);
    connect(m_useAsInput, &QToolButton::clicked, &m_controller,
            &FullWindowController::useOutputAsInput);
    outputHeader->addWidget(m_useAsInput);
    m_copy = iconButton(u"Copy"_s, u"Copy to clipboard"_s);
    connect(m_copy, &QToolButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(m_controller.outputText());
        m_notice->show();
        QTimer::singleShot(kNoticeMs, m_notice, &QWidget::hide);
    });
    outputHeader->addWidget(m_copy);
    // A failed run names its error here; whatever text arrived before it stays below.
    m_outputError = new QLabel;
    m_outputError->setProperty("textTone", u"error"_s);
    m_outputError->setWordWrap(true);
    m_outputError->setTextFormat(Qt::PlainText);
    m_outputError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_outputError->setAccessibleName(u"Error"_s);
    m_outputError->hide();
    outputPane->addWidget(m_outputError);
    m_output = new QPlainTextEdit;
    m_output->setObjectName(u"outputPane"_s);
    m_output->setReadOnly(true);
    m_output->setFont(mono);
    outputPane->addWidget(m_output, 1);
    // What failed can be mended in Settings (a key, a model, a linked file): one click there.
    m_openSettings = new QPushButton(u"Open Settings"_s);
    m_openSettings->setObjectName(u"openSettingsForError"_s);
    m_openSettings->setCursor(Qt::PointingHandCursor);
    m_openSettings->hide();
    connect(m_openSettings, &QPushButton::clicked, &m_controller,
            &FullWindowController::openSettingsForError);
    outputPane->addWidget(m_openSettings, 0, Qt::AlignLeft);
    auto* footer = new QHBoxLayout;
    m_outputStats = new QLabel;
    m_outputStats->setProperty("textTone", u"variant"_s);
    m_outputStats->setProperty("textStyle", u"bodySmall"_s);
    footer->addWidget(m_outputStats);
    footer->addStretch();
    m_runLine = new QLabel;
    m_runLine->setProperty("textTone", u"variant"_s);
    m_runLine->setProperty("textStyle", u"bodySmall"_s);
    footer->addWidget(m_runLine);
    outputPane->addLayout(footer);
    body->addLayout(outputPane, 1);

    m_runClock.setInterval(kRunClockMs);
    connect(&m_runClock, &QTimer::timeout, this, &FullWindowView::renderOutput);
    connect(&m_controller, &FullWindowController::changed, this, &FullWindowView::render);
    connect(&m_controller, &FullWindowController::inputReplaced, this, &FullWindowView::loadInput);
    connect(&m_sidebar, &FullWindowSidebar::focusListRequested, m_list,
            qOverload<>(&QWidget::setFocus));
    connect(&m_sidebar, &FullWindowSidebar::focusSearchFieldRequested, m_search,
            qOverload<>(&QWidget::setFocus));
    connect(&m_sidebar, &FullWindowSidebar::searchFieldClearRequested, m_search, &QLineEdit::clear);
    connect(&m_sidebar, &FullWindowSidebar::revealRequested, this, [this](qsizetype row) {
        if (row >= 0 && row < m_list->count())
            m_list->scrollToItem(m_list->item(int(row)), QAbstractItemView::PositionAtCenter);
    });
    render();
}

bool FullWindowView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list || watched == m_search) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            const bool inside = m_list->hasFocus() || m_search->hasFocus();
            m_sidebar.setListHasFocus(inside);
            m_sidebar.setSearchFieldHasFocus(m_search->hasFocus());
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            return m_sidebar.handleListKey(key->key(), key->modifiers());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FullWindowView::loadInput()
{
    const QString text = m_controller.inputText();
    const int generation = ++m_inputGeneration;
    m_rendering = true;
    m_input->clear();
    m_rendering = false;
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
    qsizetype end = std::min(text.size(), from + kInputSlice);
    if (end < text.size() && text.at(end - 1).isHighSurrogate())
        ++end;
    m_rendering = true;
    QTextCursor cursor(m_input->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text.mid(from, end - from));
    m_rendering = false;
    if (end < text.size()) {
        QTimer::singleShot(0, this,
                           [this, text, end, generation] { loadInputFrom(text, end, generation); });
        return;
    }
    m_input->setReadOnly(false);
    m_input->moveCursor(QTextCursor::End);
}

void FullWindowView::render()
{
    m_rendering = true;
    m_tier->setText(u"▮ "_s + m_controller.tierSelectorLabel() + u" ▾"_s);
    m_tier->setToolTip(m_controller.tierSelectorTooltip());
    m_tier->setProperty("locked", m_controller.tierOverrideSet());
    m_inputStats->setText(m_controller.inputStats());
    m_rendering = false;
    renderSidebar();
    renderOutput();
}

void FullWindowView::renderSidebar()
{
    m_groupButtons->setVisible(m_sidebar.showsGroupButtons());
    const auto empty = m_sidebar.emptyText();
    m_empty->setVisible(empty.has_value());
    m_list->setVisible(!empty.has_value());
    m_list->clear();
    const QList<NavRow>& rows = m_sidebar.rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const NavRow& row = rows.at(i);
        QString text;
        if (row.isHeader()) {
            text = (row.expanded ? u"▾ "_s : u"▸ "_s) + row.label + u"  "_s +
                   QString::number(row.count);
        } else {
            const TransformListTile tile = m_sidebar.tile(i);
            text = u"    "_s + tile.title() + (tile.showsAiBadge() ? u"  ✦ AI"_s : QString()) +
                   (tile.isPinned ? u"  ★"_s : QString());
        }
        auto* item = new QListWidgetItem(text);
        item->setData(Qt::UserRole, int(i));
        if (row.transform)
            item->setToolTip(row.transform->description);
        QFont font = item->font();
        font.setBold(row.isHeader());
        item->setFont(font);
        m_list->addItem(item);
        if (m_sidebar.isHighlighted(i))
            m_list->setCurrentItem(item);
    }
}

void FullWindowView::renderOutput()
{
    const bool running = m_controller.isRunning();
    const QString& output = m_controller.outputText();
    const auto& error = m_controller.errorText();
    m_outputBusy->setVisible(running);
    // A failed run's partial text can be read and copied, not used as the next input.
    m_useAsInput->setVisible(!output.isEmpty() && !running && !error);
    m_copy->setVisible(!output.isEmpty());
    m_outputError->setVisible(error.has_value());
    m_outputError->setText(error.value_or(QString()));
    if (m_output->toPlainText() != output)
        m_output->setPlainText(output);
    m_openSettings->setVisible(error && m_controller.errorSettingsPage());
    m_output->setPlaceholderText(running ? u"Generating…"_s
                                 : error ? QString()
                                         : u"Select a transform to see the result..."_s);
    m_outputStats->setText(formatTextStats(output));
    const auto& stats = m_controller.runStats();
    m_runLine->setVisible(stats.has_value());
    if (stats) {
        m_runLine->setText(m_controller.runStatsLine() +
                           (stats->tierLocked ? u"  (locked)"_s : QString()));
        m_runLine->setToolTip(m_controller.runStatsTooltip());
    }
    // The line keeps counting while the run is unfinished.
    const bool ticking = stats && !stats->elapsedMicroseconds;
    if (ticking && !m_runClock.isActive())
        m_runClock.start();
    else if (!ticking)
        m_runClock.stop();
}

void FullWindowView::showTierMenu()
{
    QMenu menu(this);
    menu.addAction(u"Model tier for AI transforms"_s)->setEnabled(false);
    menu.addSeparator();
    for (const TierMenuRow& row : m_controller.tierMenu()) {
        QAction* action =
            menu.addAction((row.checked ? u"✓ "_s : u"   "_s) + row.name + u"\t"_s + row.detail);
        const TierChoice choice = row.choice;
        connect(action, &QAction::triggered, this,
                [this, choice] { m_controller.chooseTier(choice); });
    }
    menu.exec(m_tier->mapToGlobal(QPoint(0, m_tier->height())));
}
