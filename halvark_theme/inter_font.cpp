// SPDX-License-Identifier: MIT
#include "halvark_theme/inter_font.h"

#include <QFontDatabase>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

// Chooses the font family for the application, preferring Inter and falling back to the system's
// general font. family() registers the embedded files on first need, then asks the font database
// what is really there.
const QString kInterFamily = u"Inter"_s;

bool registerEmbeddedFonts()
{
    bool registered = false;
    for (const QString& path : InterFont::resourcePaths()) {
        // A negative id means the file could not be loaded; the remaining files are still tried.
        if (QFontDatabase::addApplicationFont(path) >= 0)
            registered = true;
    }
    return registered;
}

} // namespace

bool InterFont::isEmbedded()
{
    return QUELLOR_HAVE_INTER != 0;
}

QStringList InterFont::resourcePaths()
{
    if (!isEmbedded())
        return {};
    return {u":/fonts/inter/Inter-Regular.otf"_s, u":/fonts/inter/Inter-Italic.otf"_s,
            u":/fonts/inter/Inter-Medium.otf"_s, u":/fonts/inter/Inter-SemiBold.otf"_s,
            u":/fonts/inter/Inter-Bold.otf"_s};
}

QString InterFont::family()
{
    // The font database belongs to the GUI application; the command-line path has none.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return kInterFamily;
    // The static makes registration happen once. It sits after the application check, so an early
    // call without a GUI does not use it up.
    static const bool registered = registerEmbeddedFonts();
    Q_UNUSED(registered);
    if (QFontDatabase::families().contains(kInterFamily))
        return kInterFamily;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}
