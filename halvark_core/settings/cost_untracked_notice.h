// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

// Under a tier's model when the price catalogue has no price for it: the run's cost will
// show as nothing in the usage summary.
class CostUntrackedNotice : public QWidget {
    Q_OBJECT

public:
    explicit CostUntrackedNotice(QWidget* parent = nullptr);
};
