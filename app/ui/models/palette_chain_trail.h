// SPDX-License-Identifier: MIT
#pragma once

#include "app/ui/models/step_chip.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The strip above the palette's source text: a button back to the source, one chip per
// step of the chain, and the key hints. Built from the chain's names and cursor; the view
// draws it and forwards taps.
class PaletteChainTrail {
public:
    using JumpCallback = std::function<void(qsizetype cursor)>;

    static constexpr int kScrollToEndMs = 180;

    PaletteChainTrail(QStringList stepNames, qsizetype cursor, JumpCallback onJump,
                      QString acceptLabel, QString undoLabel, QString redoLabel, bool showHints);

    const QStringList& stepNames() const { return m_stepNames; }
    qsizetype cursor() const { return m_cursor; }
    bool showHints() const { return m_showHints; }

    static QString backToSourceTooltip();
    QList<StepChip> chips() const;
    // The hint at the right end; empty while hints are hidden.
    QString hintText() const;
    // A trail that received more names or a larger cursor than `previous` scrolls its row
    // to the end (after the next frame, when on screen), so the newest step stays visible.
    bool scrollsToEndAfter(const PaletteChainTrail& previous) const;

    void tapBackToSource() const;
    void tapChip(qsizetype position) const;

private:
    void jump(qsizetype cursor) const;

    QStringList m_stepNames;
    qsizetype m_cursor = 0;
    JumpCallback m_onJump;
    QString m_acceptLabel;
    QString m_undoLabel;
    QString m_redoLabel;
    bool m_showHints = true;
};
