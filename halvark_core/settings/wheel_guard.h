// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Keeps the mouse wheel from changing a setting on its way down a page: a drop-down or spin
// box inside the guarded widget takes the wheel only while it has the focus; otherwise the
// wheel goes on to what holds it (the page scrolls). Nor does the wheel give them the focus.
// One guard covers every such control inside, those made later included.
class WheelGuard : public QObject {
    Q_OBJECT

public:
    // Guards `root` for as long as it lives; guarding it again changes nothing.
    static void protect(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelGuard(QWidget* root);

    QPointer<QWidget> m_root;
};
