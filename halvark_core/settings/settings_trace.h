// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// With QUELLOR_TRACE_SETTINGS set, the Settings window logs its steps and where the
// keyboard focus goes (the control's name, never anything typed), so that scripts can
// drive it by keyboard and wait for each step.
namespace settings_trace {

bool enabled();
void step(const QString& what);

} // namespace settings_trace
