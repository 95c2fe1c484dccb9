// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// With QUELLOR_TRACE_SETTINGS set, the Settings pages log their steps ("settings: models
// listed: 3") so that scripts driving the program can wait for each one. Never a key,
// and never what a field holds.
void settingsTrace(const QString& step);
