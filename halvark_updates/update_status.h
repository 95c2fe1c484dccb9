// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_updates/latest_release.h"

#include <QString>

#include <variant>

// The outcome of one update check.
struct UpdateAvailable {
    LatestRelease release;
};
// Holds the version alone, while the two neighbours also carry a release, since there is no other
// version to show.
struct UpdateUpToDate {
    QString currentVersion;
};
struct UpdateAheadOfLatest {
    QString currentVersion;
    LatestRelease latest;
};
struct UpdateCheckFailed {
    // Owns its text, whereas the constants below are views, so filling it from one of them takes a
    // conversion such as toString().
    QString message; // for the user
};

using UpdateStatus =
    std::variant<UpdateAvailable, UpdateUpToDate, UpdateAheadOfLatest, UpdateCheckFailed>;

namespace update_messages {
// A view over a string literal, which lives as long as the program, so it can't dangle.
inline constexpr QStringView connectionFailed =
    u"Couldn't check for updates. Check your connection and try again.";
inline constexpr QStringView malformed =
    u"The update information was malformed. Please try again later.";
inline constexpr QStringView otherFailure = u"Couldn't check for updates right now.";
inline constexpr QStringView cannotCompare = u"Couldn't compare versions.";
} // namespace update_messages
