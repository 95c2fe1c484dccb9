// SPDX-License-Identifier: MIT
#include "host/x11/x11_keysyms.h"

#include <X11/keysym.h>
#include <utility>

namespace x11 {

namespace {

// Qt's codes for the keys outside Latin-1 and the keysyms X gives them.
constexpr std::pair<Qt::Key, xcb_keysym_t> kSpecialKeys[] = {
    {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Tab, XK_Tab},
    {Qt::Key_Backtab, XK_ISO_Left_Tab},
    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Return, XK_Return},
    {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Insert, XK_Insert},
    {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Pause, XK_Pause},
    {Qt::Key_Print, XK_Print},
    {Qt::Key_SysReq, XK_Sys_Req},
    {Qt::Key_Clear, XK_Clear},
    {Qt::Key_Home, XK_Home},
    {Qt::Key_End, XK_End},
    {Qt::Key_Left, XK_Left},
    {Qt::Key_Up, XK_Up},
    {Qt::Key_Right, XK_Right},
    {Qt::Key_Down, XK_Down},
    {Qt::Key_PageUp, XK_Page_Up},
    {Qt::Key_PageDown, XK_Page_Down},
    {Qt::Key_Menu, XK_Menu},
    {Qt::Key_Help, XK_Help},
    {Qt::Key_CapsLock, XK_Caps_Lock},
    {Qt::Key_NumLock, XK_Num_Lock},
    {Qt::Key_ScrollLock, XK_Scroll_Lock},
};

// Qt numbers F1..F35 in a row, and so does X.
constexpr std::uint32_t kFunctionKeys = 35;

bool isLatin1Printable(std::uint32_t code)
{
    return (code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff);
}

// Latin-1 upper case letters (not the multiplication sign) and their lower case.
bool isLatin1Upper(std::uint32_t code)
{
    return (code >= 'A' && code <= 'Z') || (code >= 0xc0 && code <= 0xde && code != 0xd7);
}

bool isLatin1Lower(std::uint32_t code)
{
    return (code >= 'a' && code <= 'z') || (code >= 0xe0 && code <= 0xfe && code != 0xf7);
}

} // namespace

std::optional<xcb_keysym_t> keysymForQtKey(std::uint32_t qtKey)
{
    // Qt::Key codes for Latin-1 text are the keysyms themselves.
    if (isLatin1Printable(qtKey))
        return isLatin1Upper(qtKey) ? qtKey + 0x20 : qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys)
        return XK_F1 + (qtKey - Qt::Key_F1);
    for (const auto& [key, keysym] : kSpecialKeys) {
        if (std::uint32_t(key) == qtKey)
            return keysym;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> qtKeyForKeysym(xcb_keysym_t keysym)
{
    if (isLatin1Printable(keysym))
        return isLatin1Lower(keysym) ? keysym - 0x20 : keysym;
    if (keysym >= XK_F1 && keysym < XK_F1 + kFunctionKeys)
        return Qt::Key_F1 + (keysym - XK_F1);
    for (const auto& [key, sym] : kSpecialKeys) {
        if (sym == keysym)
            return std::uint32_t(key);
    }
    return std::nullopt;
}

} // namespace x11
