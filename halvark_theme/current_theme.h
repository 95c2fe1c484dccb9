// SPDX-License-Identifier: MIT
#pragma once

struct AppTheme;

// The theme the application shows, as the theme controller last applied it: for widgets
// that paint themselves (icons, switches, highlights) and need roles that QPalette lacks.
// Before the first apply it is the light theme.
namespace CurrentTheme {

const AppTheme& get();
void set(const AppTheme& theme);

} // namespace CurrentTheme
