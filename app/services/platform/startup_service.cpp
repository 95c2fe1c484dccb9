// SPDX-License-Identifier: MIT
#include "app/services/platform/startup_service.h"

#include "app/core/exception_text.h"
#include "app/services/platform/method_channel.h"

#include <QDebug>
#include <QVariantMap>

using namespace Qt::StringLiterals;

// Sends launch-at-login requests over a method channel and turns the replies into futures that do
// not carry the channel's errors. The queries share one helper that reduces a reply to true or
// false, while the switch logs its failure.
StartupService::StartupService(MethodChannel& channel, QObject* parent)
    : QObject(parent)
    , m_channel(channel)
{
}

QFuture<bool> StartupService::invokeBool(const QString& method)
{
    return m_channel.invokeMethod(method)
        .then(this,
              [](const QVariant& answer) {
                  // A reply of another type counts as false, even one that would convert: the
                  // string "true" gives false.
                  return answer.typeId() == QMetaType::Bool && answer.toBool();
              })
        .onFailed(this, [] { return false; });
}

QFuture<bool> StartupService::isSupported()
{
    return invokeBool(u"isSupported"_s);
}

QFuture<bool> StartupService::isEnabled()
{
    return invokeBool(u"isEnabled"_s);
}

QFuture<bool> StartupService::wasLaunchedAtLogin()
{
    return invokeBool(u"wasLaunchedAtLogin"_s);
}

QFuture<void> StartupService::setEnabled(bool enabled)
{
    // The logged failure also ends the future normally, so a caller cannot tell it from success
    // and has to ask isEnabled() for the outcome.
    return m_channel.invokeMethod(u"setEnabled"_s, QVariantMap{{u"value"_s, enabled}})
        .then(this, [](const QVariant&) {})
        .onFailed(this, [enabled] {
            qWarning().noquote() << u"[Quellor Text] launch-at-login setEnabled("_s +
                                        (enabled ? u"true"_s : u"false"_s) + u") failed: "_s +
                                        exceptionText(std::current_exception());
        });
}
