// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// "5 chars · 3 words · 2 lines": counts under the input and output panes. Characters are
// UTF-16 code units; words are runs between white space; lines are line feeds plus one.
QString formatTextStats(const QString& text);

// 850ms, 1.23s, 1m 05.3s: how long a run took.
QString formatElapsed(qint64 microseconds);
