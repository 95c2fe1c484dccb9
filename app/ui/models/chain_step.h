// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <utility>

// One applied transform of the palette chain: what it was applied to and what it gave.
struct ChainStep {
    QString transformId;
    QString transformName;
    QString input;
    QString output;

    ChainStep withOutput(QString newOutput) const
    {
        ChainStep copy = *this;
        copy.output = std::move(newOutput);
        return copy;
    }

    friend bool operator==(const ChainStep&, const ChainStep&) = default;
};
