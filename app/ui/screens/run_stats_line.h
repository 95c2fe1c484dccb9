// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class IconView;
class QLabel;

// The timing line under the output of an AI run: a timer icon, the duration, the tier and
// the model, and the lock in the accent colour when the tier selector chose the tier.
class RunStatsLine : public QWidget {
    Q_OBJECT

public:
    explicit RunStatsLine(QWidget* parent = nullptr);

    void setStats(const QString& line, const QString& tooltip, bool tierLocked);
    QLabel* text() const { return m_text; }
    bool lockShown() const;

private:
    IconView* m_timer = nullptr;
    QLabel* m_text = nullptr;
    IconView* m_lock = nullptr;
};
