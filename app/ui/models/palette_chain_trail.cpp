// SPDX-License-Identifier: MIT
#include "app/ui/models/palette_chain_trail.h"

#include <utility>

using namespace Qt::StringLiterals;

// Turns the chain's step names and cursor into chips, a hint line and jump requests. The cursor
// counts applied steps: 0 is the source text, and the number of names is the whole chain applied.
// Taps never move the cursor here; they pass a target cursor to the callback, and a new position
// takes a new trail, which scrollsToEndAfter compares with the old one.
PaletteChainTrail::PaletteChainTrail(QStringList stepNames, qsizetype cursor, JumpCallback onJump,
                                     QString acceptLabel, QString undoLabel, QString redoLabel,
                                     bool showHints)
    : m_stepNames(std::move(stepNames))
    , m_cursor(cursor)
    , m_onJump(std::move(onJump))
    , m_acceptLabel(std::move(acceptLabel))
    , m_undoLabel(std::move(undoLabel))
    , m_redoLabel(std::move(redoLabel))
    , m_showHints(showHints)
{
}

QString PaletteChainTrail::backToSourceTooltip()
{
    return u"Back to source text"_s;
}

QList<StepChip> PaletteChainTrail::chips() const
{
    QList<StepChip> chips;
    chips.reserve(m_stepNames.size());
    // With three names and cursor 2, chips 0 and 1 are applied, chip 1 is current and chip 2 is
    // undone. At cursor 0 no chip is current.
    for (qsizetype i = 0; i < m_stepNames.size(); ++i)
        chips.append({m_stepNames.at(i), i < m_cursor, i == m_cursor - 1, i + 1});
    return chips;
}

QString PaletteChainTrail::hintText() const
{
    if (!m_showHints)
        return {};
    QStringList parts{m_acceptLabel + u" accept"_s};
    if (m_cursor > 0)
        parts.append(m_undoLabel + u" undo"_s);
    if (m_cursor < m_stepNames.size())
        parts.append(m_redoLabel + u" redo"_s);
    return parts.join(u" · "_s);
}

bool PaletteChainTrail::scrollsToEndAfter(const PaletteChainTrail& previous) const
{
    return m_stepNames.size() > previous.m_stepNames.size() || m_cursor > previous.m_cursor;
}

void PaletteChainTrail::tapBackToSource() const
{
    jump(0);
}

void PaletteChainTrail::tapChip(qsizetype position) const
{
    // The cursor for a chip is its position plus one, so chip 0 asks for cursor 1. Positions
    // outside the list are dropped.
    if (position >= 0 && position < m_stepNames.size())
        jump(position + 1);
}

void PaletteChainTrail::jump(qsizetype cursor) const
{
    if (m_onJump)
        m_onJump(cursor);
}
