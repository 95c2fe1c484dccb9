// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/method_channel.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

using namespace Qt::StringLiterals;

// The host's side of the channels, answering as a desktop with the given state would.
struct FakeHost {
    // The channels die with the host: a call still queued when a test ends must not
    // reach the handlers below after they are gone.
    QObject channelOwner;
    bool trusted = true;
    bool launchedAtLogin = false;
    bool autostartEnabled = false;
    bool autostartSupported = true;
    bool failRestore = false;
    QStringList calls;
    PlatformChannels library;
    MethodChannel* hostMenu = nullptr;

    explicit FakeHost(QObject* /*parent*/)
    {
        auto open = [&](const QString& name, MethodChannel** end) {
            auto [libraryEnd, hostEnd] = MethodChannel::createPair(name, &channelOwner);
            *end = libraryEnd;
            hostEnd->setMethodCallHandler([this](const QString& method, const QVariant& args) {
                calls.append(method);
                return answer(method, args);
            });
            return hostEnd;
        };
        open(channel_names::app, &library.app);
        open(channel_names::accessibility, &library.accessibility);
        open(channel_names::startup, &library.startup);
        hostMenu = open(channel_names::menu, &library.menu);
    }

    QFuture<QVariant> answer(const QString& method, const QVariant& args)
    {
        if (method == u"isTrusted")
            return MethodChannel::answer(trusted);
        if (method == u"isSupported")
            return MethodChannel::answer(autostartSupported);
        if (method == u"isEnabled")
            return MethodChannel::answer(autostartEnabled);
        if (method == u"wasLaunchedAtLogin")
            return MethodChannel::answer(launchedAtLogin);
        if (method == u"restoreFrontApp" && failRestore)
            return MethodChannel::answerError(
                ChannelException::error(u"no_window"_s, u"the window is gone"_s));
        if (method == u"setEnabled")
            autostartEnabled = args.toMap().value(u"value"_s).toBool();
        return MethodChannel::answer();
    }
};
