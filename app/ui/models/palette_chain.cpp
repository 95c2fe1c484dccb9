// SPDX-License-Identifier: MIT
#include "app/ui/models/palette_chain.h"

#include <algorithm>

QList<ChainStep> PaletteChain::appliedSteps() const
{
    return m_steps.first(m_cursor);
}

QStringList PaletteChain::stepNames() const
{
    QStringList names;
    names.reserve(m_steps.size());
    for (const ChainStep& step : m_steps)
        names.append(step.transformName);
    return names;
}

QString PaletteChain::workingText(const QString& source) const
{
    if (m_cursor > 0)
        return m_steps.at(m_cursor - 1).output;
    if (m_steps.isEmpty())
        return source;
    // Fully undone: the chain's own start, which the palette already shows as its input.
    return m_steps.first().input;
}

void PaletteChain::commit(ChainStep step)
{
    // A commit after an undo replaces the undone branch.
    m_steps.resize(m_cursor);
    m_steps.append(std::move(step));
    m_cursor = m_steps.size();
}

bool PaletteChain::undo()
{
    if (m_cursor == 0)
        return false;
    --m_cursor;
    return true;
}

bool PaletteChain::redo()
{
    if (m_cursor >= m_steps.size())
        return false;
    ++m_cursor;
    return true;
}

void PaletteChain::jumpTo(qsizetype index)
{
    m_cursor = std::clamp<qsizetype>(index, 0, m_steps.size());
}

void PaletteChain::clear()
{
    m_steps.clear();
    m_cursor = 0;
}
