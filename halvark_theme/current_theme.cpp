// SPDX-License-Identifier: MIT
#include "halvark_theme/current_theme.h"

#include "halvark_theme/app_theme.h"

namespace CurrentTheme {
namespace {

// Holds one theme for the whole process, built as the light theme on first use and replaced in
// place by set().
AppTheme& stored()
{
    static AppTheme theme = AppTheme::buildTheme(Brightness::light);
    return theme;
}

} // namespace

const AppTheme& get()
{
    return stored();
}

void set(const AppTheme& theme)
{
    stored() = theme;
}

} // namespace CurrentTheme
