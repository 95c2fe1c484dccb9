// SPDX-License-Identifier: MIT
#pragma once

#include "app/ui/models/chain_step.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

class StateContainer;

// Accepting a result, the same wherever it is accepted (the palette, a transform hotkey
// without preview, the full window's history): record the applied steps, refresh the
// recent history, then paste or copy the text and clear the captured text.
//
// Every continuation runs with this object as its context, so an owner that goes away
// takes its pending steps with it; owners continue from the returned future the same way
// (then(this, ...)).
class AcceptUseCase : public QObject {
    Q_OBJECT

public:
    enum class HandOver {
        // The palette: hide it and bring the source window back, then paste after 150 ms.
        returnToSource,
        // No window showed (a transform hotkey): paste at once.
        direct,
    };

    static constexpr int kPasteDelayMs = 150;

    explicit AcceptUseCase(StateContainer& state, QObject* parent = nullptr);

    // Writes the steps with a result to the history, all at once and not awaited; once
    // every write has ended the recent history reloads.
    void record(const QList<ChainStep>& steps);

    // record(steps), then hands `text` over: pasted back when auto-paste is on, otherwise
    // only copied. If the source window cannot be brought back, the text is left on the
    // clipboard for the user to paste, and they are told. Then the captured text is cleared, unless
    // a new capture replaced it meanwhile. Completes when all of that is done.
    QFuture<void> accept(const QList<ChainStep>& steps, const QString& text, HandOver how);

private:
    QFuture<void> deliver(const QString& text, bool paste, bool afterDelay);
    QFuture<void> delay(int ms);

    StateContainer& m_state;
};
