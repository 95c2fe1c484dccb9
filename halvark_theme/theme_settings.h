// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// How the scheme is made from the seed colour; one variant today.
enum class SchemeVariant { expressive };

// What the light and dark themes are built from.
struct ThemeSettings {
    std::uint32_t seedColor = 0xFFA84860;
    SchemeVariant variant = SchemeVariant::expressive;
    friend bool operator==(const ThemeSettings&, const ThemeSettings&) = default;
};
