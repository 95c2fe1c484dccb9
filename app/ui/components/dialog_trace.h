// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// With QUELLOR_TRACE_DIALOGS set, the dialogs drawn over the window log when they open and
// close and what the first-use ones show (the hotkey's key caps, the permission card's
// panel and findings; never anything the user typed), so that scripts driving the real
// program on a display can wait for each of them.
namespace dialog_trace {

bool enabled();
void step(const QString& what);

} // namespace dialog_trace
