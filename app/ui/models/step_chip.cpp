// SPDX-License-Identifier: MIT
#include "app/ui/models/step_chip.h"

using namespace Qt::StringLiterals;

// Words the tooltip by what a tap does to the step; the current one shows just its label.
QString StepChip::tooltip() const
{
    if (!applied)
        return u"Redo to “"_s + label + u"”"_s;
    if (current)
        return label;
    return u"Undo to “"_s + label + u"”"_s;
}
