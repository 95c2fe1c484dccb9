// SPDX-License-Identifier: MIT
#include "app/services/platform/capture_access.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Sorts the gaps a desktop leaves into blocking and degrading ones, and turns the whole record
// into a channel value and back. Both directions look names up in this one table, so a gap needs a
// row here to survive the trip. The split rests on blocks() alone, through which the other queries
// filter the list.
constexpr std::pair<CaptureAccess::Gap, QStringView> kNames[] = {
    {CaptureAccess::Gap::noDisplay, u"no_display"},
    {CaptureAccess::Gap::noXTest, u"no_xtest"},
    {CaptureAccess::Gap::waylandSession, u"wayland_session"},
    {CaptureAccess::Gap::noXFixes, u"no_xfixes"},
    {CaptureAccess::Gap::noActiveWindowHint, u"no_active_window_hint"},
    {CaptureAccess::Gap::noGlobalShortcuts, u"no_global_shortcuts"},
    {CaptureAccess::Gap::noPrimarySelection, u"no_primary_selection"},
    {CaptureAccess::Gap::noPasteKeys, u"no_paste_keys"},
};

} // namespace

QString gapName(CaptureAccess::Gap gap)
{
    for (const auto& [value, name] : kNames) {
        if (value == gap)
            return name.toString();
    }
    return {};
}

std::optional<CaptureAccess::Gap> gapNamed(const QString& name)
{
    for (const auto& [value, text] : kNames) {
        if (text == name)
            return value;
    }
    return std::nullopt;
}

bool CaptureAccess::blocks(Gap gap)
{
    return gap == Gap::noDisplay || gap == Gap::noXTest;
}

bool CaptureAccess::captureWorks() const
{
    return blockingGaps().isEmpty();
}

// Keeps the order of gaps. Together with degradingGaps() it splits the list so that each entry
// lands in exactly one of the two.
QList<CaptureAccess::Gap> CaptureAccess::blockingGaps() const
{
    QList<Gap> found;
    for (const Gap gap : gaps) {
        if (blocks(gap))
            found.append(gap);
    }
    return found;
}

QList<CaptureAccess::Gap> CaptureAccess::degradingGaps() const
{
    QList<Gap> found;
    for (const Gap gap : gaps) {
        if (!blocks(gap))
            found.append(gap);
    }
    return found;
}

QVariantMap CaptureAccess::toChannelValue() const
{
    QStringList names;
    for (const Gap gap : gaps)
        names.append(gapName(gap));
    return {{u"backend"_s, backend}, {u"gaps"_s, names}};
}

CaptureAccess CaptureAccess::fromChannelValue(const QVariant& value)
{
    // A value that cannot convert to a map gives an empty one, which leaves backend and gaps
    // empty.
    const QVariantMap map = value.toMap();
    CaptureAccess access;
    access.backend = map.value(u"backend"_s).toString();
    for (const QVariant& name : map.value(u"gaps"_s).toList()) {
        // Unknown names are skipped and repeats kept once: no_xtest, bogus, no_xtest gives just
        // noXTest.
        if (const auto gap = gapNamed(name.toString()); gap && !access.gaps.contains(*gap))
            access.gaps.append(*gap);
    }
    return access;
}
