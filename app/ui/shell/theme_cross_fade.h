// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// A theme change shown as a fade instead of a jump: every visible window is covered with
// a picture of how it looks now, the change is made underneath, and the pictures fade
// out over `durationMs`. One restyle of the widgets in all, however long the fade runs.
namespace ThemeCrossFade {

void run(const std::function<void()>& change, int durationMs);

} // namespace ThemeCrossFade
