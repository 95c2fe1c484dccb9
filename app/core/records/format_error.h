// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Why a stored value could not be read back; the caller decides what that means (a
// missing hotkey, a skipped list element).
struct FormatError {
    QString code;
    QString message;
};
