// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// One step of the chain trail as the trail shows it. Tapping it makes the step the last
// applied one, which is a jump to `jumpTarget`.
struct StepChip {
    QString label;
    bool applied = false;
    bool current = false;
    qsizetype jumpTarget = 0;

    static constexpr int kCurrentWeight = 600;
    static constexpr int kOtherWeight = 500;
    static constexpr int kColourAnimationMs = 200;
    // Undone chips: a faded surface fill and faded text, with a thin outline.
    static constexpr double kUndoneFillOpacity = 0.6;
    static constexpr double kUndoneTextOpacity = 0.7;

    QString tooltip() const;
    int labelWeight() const { return current ? kCurrentWeight : kOtherWeight; }
    // Applied chips are filled with the accent colour, undone ones are drawn faded.
    bool accentFilled() const { return applied; }
    bool outlined() const { return !applied; }

    friend bool operator==(const StepChip&, const StepChip&) = default;
};
