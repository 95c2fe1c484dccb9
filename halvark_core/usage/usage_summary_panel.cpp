// SPDX-License-Identifier: MIT
#include "halvark_core/usage/usage_summary_panel.h"

#include "app/core/exception_text.h"
#include "halvark_core/settings/busy_indicator.h"
#include "halvark_core/settings/prefs_section_header.h"
#include "halvark_core/settings/settings_trace.h"
#include "halvark_core/settings/settings_widgets.h"
#include "halvark_core/usage/usage_summary_loader.h"
#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"
#include "halvark_theme/theme_icons.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Reads the theme's size at each call, so rows filled after a theme change take the new size while
// those already shown keep theirs until the next setRows.
QFont monospaced()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(CurrentTheme::get().typeScale.bodyMedium.pointSize);
    return font;
}

QLabel* sectionTitle(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty("textStyle", u"titleSmall"_s);
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(0, 8, 0, 4);
    label->setAccessibleName(text);
    return label;
}

// Keeps the order of the buckets, costliest first, and uses their raw keys as labels. showSummary
// puts readable names over the task keys afterwards.
QList<QPair<QString, QString>> bucketRows(const QList<UsageBucket>& buckets)
{
    QList<QPair<QString, QString>> rows;
    rows.reserve(buckets.size());
    for (const UsageBucket& bucket : buckets)
        rows.append({bucket.key, formatBucket(bucket)});
    return rows;
}

} // namespace

// Sets the table up as plain text on the page: no selection, editing, focus or scroll bars of its
// own. With the scroll bars off, the table has to be as tall as its rows, which setRows sees to.
UsageRowsView::UsageRowsView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_model = new QStandardItemModel(0, 2, this);
    m_table = new QTableView;
    m_table->setModel(m_model);
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setStyleSheet(u"QTableView { background: transparent; border: none; }"_s);
    m_table->viewport()->setAutoFillBackground(false);
    // Fixed row heights let setRows work out the table's height by multiplying. If rows could size
    // themselves to their contents, that product would no longer match what is drawn.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 10);
    // The value column takes the width it needs and the label column gets what is left, so in a
    // narrow window it is the label that is elided, never pushing the cost out of view.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Takes no space until setRows gives it a height.
    m_table->setFixedHeight(0);
    layout->addWidget(m_table);
}

// Replaces all rows at once. The copy in m_rows is what rowCount, labelAt and valueAt answer from,
// so the texts can be read without going through the model.
void UsageRowsView::setRows(const QList<QPair<QString, QString>>& rows)
{
    m_rows = rows;
    const QFont mono = monospaced();
    // Removing the rows deletes the old items; the count set next makes room for the new ones,
    // which the model owns once setItem has taken them.
    m_model->removeRows(0, m_model->rowCount());
    m_model->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        const auto& [label, value] = rows.at(row);
        auto* left = new QStandardItem(label);
        // The full label stays within reach when the column is too narrow and elides it.
        left->setToolTip(label);
        auto* right = new QStandardItem(value);
        right->setFont(mono);
        right->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A screen reader that lands on the value alone still hears what it belongs to, as in
        // "Cost: $1.23".
        right->setAccessibleText(label + u": "_s + value);
        m_model->setItem(row, 0, left);
        m_model->setItem(row, 1, right);
    }
    // Every row shows: the page scrolls, not the table.
    m_table->setFixedHeight(int(rows.size()) * m_table->verticalHeader()->defaultSectionSize());
}

// A row past the end gives an empty string. Only the upper bound is checked, so callers pass 0 or
// more.
QString UsageRowsView::labelAt(int row) const
{
    return row < m_rows.size() ? m_rows.at(row).first : QString();
}

QString UsageRowsView::valueAt(int row) const
{
    return row < m_rows.size() ? m_rows.at(row).second : QString();
}

// Builds every widget once; later changes only show, hide or refill them. Nothing is read from the
// recorder here: the first load starts in showEvent. Until then the loader reports loading, so the
// closing render() shows the busy indicator and keeps Reset disabled.
UsageSummaryPanel::UsageSummaryPanel(UsageRecorder& recorder,
                                     std::function<QFuture<void>()> onReset,
                                     UsageTaskNames taskNames, QWidget* parent)
    : QWidget(parent)
    , m_loader(new UsageSummaryLoader(recorder, this))
    , m_onReset(std::move(onReset))
    , m_taskNames(std::move(taskNames))
{
    setObjectName(u"usageSummaryPanel"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(prefsSectionHeader(u"API Usage & Costs"_s), 1, Qt::AlignVCenter);
    m_reset = new QPushButton(ThemeIcons::icon(IconName::remove, IconRole::error), u"Reset"_s);
    m_reset->setObjectName(u"resetUsage"_s);
    m_reset->setProperty("textTone", u"error"_s);
    m_reset->setIconSize(QSize(18, 18));
    m_reset->setCursor(Qt::PointingHandCursor);
    // Inside a QDialog a push button is an auto-default one and could be pressed by Enter; Reset
    // must be chosen on purpose.
    m_reset->setAutoDefault(false);
    m_reset->setAccessibleName(u"Reset usage stats"_s);
    header->addWidget(m_reset, 0, Qt::AlignVCenter);
    column->addLayout(header);
    m_resetError = settings_widgets::errorText();
    m_resetError->setObjectName(u"usageResetError"_s);
    m_resetError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_resetError->hide();
    column->addWidget(m_resetError);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    auto* group = new QButtonGroup(this);
    // Exclusive means one chip at most is checked, and clicking the checked chip does not clear
    // it. The click is still signalled, so it loads the same period again.
    group->setExclusive(true);
    for (const UsagePeriod period : usage_period::all()) {
        auto* chip = new QToolButton;
        chip->setObjectName(u"period_"_s + usage_period::label(period));
        chip->setText(usage_period::label(period));
        chip->setAccessibleName(u"Period: "_s + usage_period::label(period));
        chip->setProperty("themeRole", u"chip"_s);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFocusPolicy(Qt::StrongFocus);
        group->addButton(chip);
        chips->addWidget(chip);
        // Appended in the order of usage_period::all(); render and periodChip both find a chip by
        // the period's index in that list.
        m_chips.append(chip);
        // Listens to clicked rather than toggled: render() calls setChecked, which emits toggled,
        // and that would start another load from within the answer to the last one.
        connect(chip, &QToolButton::clicked, this, [this, period] { m_loader->setPeriod(period); });
    }
    chips->addStretch();
    column->addLayout(chips);

    m_busy = new QWidget;
    auto* busyLayout = new QHBoxLayout(m_busy);
    busyLayout->setContentsMargins(0, 24, 0, 24);
    busyLayout->addWidget(new BusyIndicator(28), 0, Qt::AlignCenter);
    column->addWidget(m_busy);
    m_error = settings_widgets::errorText();
    m_error->setObjectName(u"usageError"_s);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_error);
    m_empty = new QLabel(u"No API usage recorded yet."_s);
    m_empty->setObjectName(u"usageEmpty"_s);
    m_empty->setProperty("textTone", u"variant"_s);
    m_empty->setTextFormat(Qt::PlainText);
    column->addWidget(m_empty);

    m_content = new QWidget;
    m_content->setObjectName(u"usageContent"_s);
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(4);
    content->addWidget(sectionTitle(u"Total"_s));
    m_totals = new UsageRowsView;
    m_totals->setObjectName(u"usageTotals"_s);
    content->addWidget(m_totals);
    content->addWidget(settings_widgets::sectionDivider());
    content->addWidget(sectionTitle(u"By Task"_s));
    m_byTask = new UsageRowsView;
    m_byTask->setObjectName(u"usageByTask"_s);
    content->addWidget(m_byTask);
    content->addWidget(settings_widgets::sectionDivider());
    content->addWidget(sectionTitle(u"By Model"_s));
    m_byModel = new UsageRowsView;
    m_byModel->setObjectName(u"usageByModel"_s);
    content->addWidget(m_byModel);
    column->addWidget(m_content);
    column->addStretch();

    connect(m_reset, &QPushButton::clicked, this, &UsageSummaryPanel::reset);
    // The loader signals both when a load starts and when it ends. The rows are filled only for a
    // finished load with events; for an empty period the old rows stay in the hidden content and
    // totalsShown is not emitted.
    connect(m_loader, &UsageSummaryLoader::changed, this, [this] {
        render();
        if (m_loader->state() == UsageSummaryLoader::State::loaded && m_loader->eventCount() > 0)
            showSummary();
    });
    render();
}

// A period that is not in the list has index -1, for which QList::value gives a null pointer.
QToolButton* UsageSummaryPanel::periodChip(UsagePeriod period) const
{
    return m_chips.value(usage_period::all().indexOf(period));
}

void UsageSummaryPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each showing starts at All and reads what has been recorded since.
    if (!event->spontaneous()) {
        // Spontaneous show events come from the window system, for instance when a minimised
        // window is restored. They skip this block, so the chosen period and a reset error survive
        // them.
        m_resetError->hide();
        m_loader->setPeriod(UsagePeriod::all);
    }
}

// Runs the callback once at a time: a click does nothing during a load, during an earlier reset or
// when no callback was given. Success leads to reload and failure to failed, and both clear
// m_resetting so that the button can work again.
void UsageSummaryPanel::reset()
{
    if (m_loader->isLoading() || m_resetting || !m_onReset)
        return;
    // Set before the callback runs, since that may keep a dialog open for a long time. render()
    // then disables the button for as long as the reset lasts.
    m_resetting = true;
    m_resetError->hide();
    render();
    QFuture<void> done;
    try {
        done = m_onReset();
    } catch (...) {
        // An exception thrown by the call itself is wrapped in a future, so that it reaches the
        // same failure handler as one that arrives later.
        done = QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
    const QPointer<UsageSummaryPanel> self(this);
    auto reload = [self] {
        if (!self)
            return;
        // Cleared before load(), which emits changed at once and so calls render(); the flag must
        // be down by then or the button would stay disabled after the load.
        self->m_resetting = false;
        // A hidden panel needs no query, because its next showing loads anyway. It only brings the
        // button's state up to date.
        if (self->isVisible())
            self->m_loader->load();
        else
            self->render();
    };
    // A failed delete removed nothing: the summary stays as shown, and the page says so.
    auto failed = [self](const std::exception_ptr& error) {
        if (!self)
            return;
        self->m_resetting = false;
        self->m_resetError->setText(u"Usage stats were not reset: "_s + exceptionText(error) +
                                    u". Nothing was deleted."_s);
        self->m_resetError->show();
        settings_trace::step(u"usage reset failed"_s);
        self->render();
    };
    // Both handlers run in the panel's thread, where widgets may be touched. When done holds an
    // exception, reload is skipped and the error passes on to onFailed, whose handler runs while
    // it is being handled, so current_exception() finds it.
    done.then(this, reload).onFailed(this, [failed] { failed(std::current_exception()); });
}

// Derives what is visible from the loader's state and m_resetting alone, so it can be called at
// any time and as often as needed. Just one of the four blocks shows: busy, error, empty or
// content.
void UsageSummaryPanel::render()
{
    const bool loading = m_loader->isLoading();
    m_reset->setEnabled(!loading && !m_resetting);
    // Qt ignores setChecked(false) on the checked button of an exclusive group; it is checking the
    // right chip that clears the previous one, so the order of the loop does not matter.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChecked(usage_period::all().at(i) == m_loader->period());
    const auto state = m_loader->state();
    const bool loaded = state == UsageSummaryLoader::State::loaded;
    m_busy->setVisible(loading);
    m_error->setVisible(state == UsageSummaryLoader::State::failed);
    m_error->setText(u"Error: "_s + m_loader->error());
    m_empty->setVisible(loaded && m_loader->eventCount() == 0);
    m_content->setVisible(loaded && m_loader->eventCount() > 0);
}

// Tries the callback's name first, then the text for deleted transforms, then the label itself.
// Without a callback nothing can be known to be deleted, so even a "custom." label is shown as
// recorded.
QString UsageSummaryPanel::taskName(const QString& label) const
{
    if (const QString name = m_taskNames ? m_taskNames(label) : QString(); !name.isEmpty())
        return name;
    // A custom transform deleted since: its id means nothing to the user.
    if (m_taskNames && label.startsWith(u"custom."_s))
        return u"Deleted custom transform"_s;
    return label;
}

// Fills the three row views from the loader's summary; call it only once a load has finished. The
// trace lines carry the raw keys, not the names shown, so two deleted transforms can still be told
// apart there.
void UsageSummaryPanel::showSummary()
{
    const UsageSummary& summary = m_loader->summary();
    m_totals->setRows({{u"Cost"_s, formatCost(summary.total.cost)},
                       {u"Input tokens"_s, formatTokens(summary.total.inputTokens)},
                       {u"Output tokens"_s, formatTokens(summary.total.outputTokens)}});
    QList<QPair<QString, QString>> tasks = bucketRows(summary.byTask);
    // Bound by reference, so the assignment changes the row in place. Rows are not merged: two
    // deleted transforms give two rows with the same name.
    for (auto& [label, value] : tasks)
        label = taskName(label);
    m_byTask->setRows(tasks);
    m_byModel->setRows(bucketRows(summary.byModel));
    settings_trace::step(u"usage shown: "_s + QString::number(m_loader->eventCount()) +
                         u" events, total "_s + formatCost(summary.total.cost));
    for (const UsageBucket& bucket : summary.byTask)
        settings_trace::step(u"usage by task: "_s + bucket.key + u" = "_s + formatBucket(bucket));
    for (const UsageBucket& bucket : summary.byModel)
        settings_trace::step(u"usage by model: "_s + bucket.key + u" = "_s + formatBucket(bucket));
    // Emitted last, when all three views hold the new rows, so a listener can read them right
    // away.
    emit totalsShown();
}
