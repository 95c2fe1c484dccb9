// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <optional>

// A counter that grows whenever the clipboard gets a new owner, so a copy of the same
// text is still noticed.
class ClipboardSequence {
public:
    virtual ~ClipboardSequence() = default;

    // None when this desktop offers no such counter; the capture then compares texts.
    virtual std::optional<qint64> current() const = 0;
};
