// SPDX-License-Identifier: MIT
#include "app/services/platform/accessibility_service.h"

#include "app/services/platform/method_channel.h"

#include <QDebug>

using namespace Qt::StringLiterals;

// Asks the host over the method channel about access to the desktop. The yes/no questions share
// askBool(), which turns a channel failure into false, while captureAccess() passes it on.
// Continuations use this object as their context and do not run once it is destroyed.
AccessibilityService::AccessibilityService(MethodChannel& channel, QObject* parent)
    : QObject(parent)
    , m_channel(channel)
{
}

QFuture<bool> AccessibilityService::askBool(const QString& method)
{
    // Only the channel's own failures are absorbed; anything else reaches the caller.
    return m_channel.invokeMethod(method)
        .then(this,
              [](const QVariant& answer) {
                  // toBool() alone would also accept the number 1 or the text "yes"; the type
                  // check lets only a real bool count.
                  return answer.typeId() == QMetaType::Bool && answer.toBool();
              })
        .onFailed(this, [method](const ChannelException& error) {
            qInfo().noquote() << u"[Quellor Text] accessibility "_s + method + u" failed: "_s +
                                     error.describe();
            return false;
        });
}

QFuture<bool> AccessibilityService::isTrusted()
{
    return askBool(u"isTrusted"_s);
}

QFuture<bool> AccessibilityService::requestAccess()
{
    return askBool(u"requestAccess"_s);
}

QFuture<void> AccessibilityService::openSettings()
{
    // The empty then() drops the answer and makes the future void, which the failure handler must
    // match.
    return m_channel.invokeMethod(u"openSettings"_s)
        .then(this, [](const QVariant&) {})
        .onFailed(this, [](const ChannelException&) {});
}

QFuture<CaptureAccess> AccessibilityService::captureAccess()
{
    return m_channel.invokeMethod(u"captureAccess"_s).then(this, [](const QVariant& answer) {
        return CaptureAccess::fromChannelValue(answer);
    });
}
