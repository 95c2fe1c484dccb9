// SPDX-License-Identifier: MIT
#pragma once

#include "app/ui/models/chain_step.h"

#include <QList>
#include <QStringList>

// The palette's chain of applied transforms with an undo cursor: the first `cursor()`
// steps are applied, the rest are undone steps that redo or a jump can reach again until
// a new step is committed in their place.
class PaletteChain {
public:
    const QList<ChainStep>& steps() const { return m_steps; }
    qsizetype cursor() const { return m_cursor; }

    QList<ChainStep> appliedSteps() const;
    // Names of every step, applied and undone, oldest first.
    QStringList stepNames() const;
    bool isNotEmpty() const { return !m_steps.isEmpty(); }
    // The text the chain stands at; `source` only when the chain is empty.
    QString workingText(const QString& source) const;

    void commit(ChainStep step);
    bool undo();
    bool redo();
    void jumpTo(qsizetype index);
    void clear();

private:
    QList<ChainStep> m_steps;
    qsizetype m_cursor = 0;
};
