// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUrl>

// How this build is updated. A `direct` build comes from the maker's releases site and
// checks it; any other channel (a distribution's package, a store) brings updates itself,
// so the program never checks and shows no update entries.
enum class UpdateChannel { direct, managed };

struct UpdateConfig {
    QString productSlug = QStringLiteral("quellor-text");
    QString currentVersion;
    // Scheme and host of the releases site, no trailing slash.
    QString releasesBaseUrl;
    UpdateChannel channel = UpdateChannel::direct;
    // The channel as the build named it ("direct", "debian", ...), for the log.
    QString channelName = QStringLiteral("direct");

    bool isDirect() const { return channel == UpdateChannel::direct; }
    // releasesBaseUrl/productSlug/latest.json
    QUrl latestJsonUrl() const;
};

// The channel a build option names: "direct" or any other.
UpdateChannel updateChannelNamed(const QString& name);

// This build's configuration for `version`: the channel chosen when it was built, and the
// releases site, which QUELLOR_RELEASES_URL replaces for mirrors and tests.
UpdateConfig buildQuellorUpdateConfig(const QString& version);
