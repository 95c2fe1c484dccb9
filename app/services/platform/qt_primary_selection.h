// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/primary_selection.h"

#include <QObject>

// The primary selection through Qt's clipboard. On Wayland the compositor hands it only to
// the focused program, right after the focus arrives, so a read waits a moment for it.
class QtPrimarySelection final : public QObject, public PrimarySelection {
    Q_OBJECT

public:
    static constexpr int kOfferWaitMs = 300;

    explicit QtPrimarySelection(QObject* parent = nullptr);

    Reach reach() const override { return Reach::whenFocused; }
    QFuture<QString> read() override;
};
