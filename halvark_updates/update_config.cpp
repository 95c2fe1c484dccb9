// SPDX-License-Identifier: MIT
#include "halvark_updates/update_config.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

#ifndef QUELLOR_UPDATE_CHANNEL
#define QUELLOR_UPDATE_CHANNEL "direct"
#endif

QUrl UpdateConfig::latestJsonUrl() const
{
    QString base = releasesBaseUrl;
    // The address may come from the environment with slashes at its end; "x//" becomes "x", so the
    // path gets exactly one.
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + u'/' + productSlug + u"/latest.json"_s);
}

UpdateChannel updateChannelNamed(const QString& name)
{
    // The match is exact and case-sensitive: "Direct" or an empty name gives managed, which does
    // no checks.
    return name == u"direct" ? UpdateChannel::direct : UpdateChannel::managed;
}

UpdateConfig buildQuellorUpdateConfig(const QString& version)
{
    UpdateConfig config;
    config.currentVersion = version;
    const QString releases = qEnvironmentVariable("QUELLOR_RELEASES_URL").trimmed();
    // A variable that is unset or holds only spaces leaves the default.
    config.releasesBaseUrl = releases.isEmpty() ? u"https://releases.quellor.app"_s : releases;
    config.channelName = QStringLiteral(QUELLOR_UPDATE_CHANNEL);
    config.channel = updateChannelNamed(config.channelName);
    return config;
}
