// SPDX-License-Identifier: MIT
#pragma once

class QWindow;

namespace x11 {

// Keeps the window off the taskbar and the pager: Qt::Tool alone does not. Works before
// the first show (the property the window manager reads when it maps the window) and on
// a shown window (a request to the window manager). Does nothing off X11.
void setSkipTaskbar(QWindow* window, bool skip);

} // namespace x11
