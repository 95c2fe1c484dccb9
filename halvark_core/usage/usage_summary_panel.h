// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/usage/usage_summary.h"

#include <QFuture>
#include <QList>
#include <QWidget>

#include <functional>

class QStandardItemModel;
class QTableView;
class QLabel;
class QPushButton;
class QToolButton;
class UsageRecorder;
class UsageSummaryLoader;

// Label and value rows (the value in a monospaced face at the right), drawn by a table
// that paints only the rows in view: a period with hundreds of tasks lays out at once
// without holding up the page.
class UsageRowsView : public QWidget {
    Q_OBJECT

public:
    explicit UsageRowsView(QWidget* parent = nullptr);

    void setRows(const QList<QPair<QString, QString>>& rows);
    int rowCount() const { return int(m_rows.size()); }
    QString labelAt(int row) const;
    QString valueAt(int row) const;

private:
    QList<QPair<QString, QString>> m_rows;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_table = nullptr;
};

// The name a user knows a recorded task by (its label is a transform id); empty when the
// label names nothing the program knows any more.
using UsageTaskNames = std::function<QString(const QString& taskLabel)>;

// "API Usage & Costs": the period chips, then the totals and the costs by task and by
// model of that period, summed off the UI thread. Each showing starts again at All.
// Reset runs `onReset` (which asks first) and then loads again; a reset that fails says so
// under the header and leaves the summary on screen as it was.
class UsageSummaryPanel : public QWidget {
    Q_OBJECT

public:
    UsageSummaryPanel(UsageRecorder& recorder, std::function<QFuture<void>()> onReset,
                      UsageTaskNames taskNames = {}, QWidget* parent = nullptr);

    UsageSummaryLoader* loader() const { return m_loader; }
    QPushButton* resetButton() const { return m_reset; }
    QToolButton* periodChip(UsagePeriod period) const;
    QLabel* errorText() const { return m_error; }
    // Why the last reset failed; hidden while there is nothing to say.
    QLabel* resetErrorText() const { return m_resetError; }
    QLabel* emptyText() const { return m_empty; }
    QWidget* content() const { return m_content; }
    UsageRowsView* totals() const { return m_totals; }
    UsageRowsView* byTask() const { return m_byTask; }
    UsageRowsView* byModel() const { return m_byModel; }

signals:
    // The totals of a finished load are on screen (tests and the benchmark wait for it).
    void totalsShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void showSummary();
    QString taskName(const QString& label) const;
    void reset();

    UsageSummaryLoader* m_loader = nullptr;
    std::function<QFuture<void>()> m_onReset;
    UsageTaskNames m_taskNames;
    bool m_resetting = false;
    QPushButton* m_reset = nullptr;
    QList<QToolButton*> m_chips;
    QWidget* m_busy = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_resetError = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_content = nullptr;
    UsageRowsView* m_totals = nullptr;
    UsageRowsView* m_byTask = nullptr;
    UsageRowsView* m_byModel = nullptr;
};
