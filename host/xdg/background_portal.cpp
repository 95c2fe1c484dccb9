// SPDX-License-Identifier: MIT
#include "host/xdg/background_portal.h"

#include "host/wayland/portal_request.h"

#include <QDebug>
#include <QFuture>

using namespace Qt::StringLiterals;

// Sends one RequestBackground call to the desktop portal and logs a line if the desktop declines.
// Without a connected bus it does nothing. The context object bounds the wait: once it is
// destroyed, the answer is no longer handled.
void background_portal::request(const QDBusConnection& bus, QObject* context)
{
    const QString interface = u"org.freedesktop.portal.Background"_s;
    if (!bus.isConnected())
        return;
    const QVariantMap options{
        {u"reason"_s, u"Quellor Text waits for its hotkey with no window open."_s},
        {u"autostart"_s, false},
    };
    portal::request(bus, interface, u"RequestBackground"_s, {QString()}, options, context)
        .then(context, [](const portal::Response& response) {
            // A successful answer that leaves out the background value counts as consent, because
            // the default is true.
            if (response.ok() && response.results.value(u"background"_s, true).toBool())
                return;
            // Most desktops have no such portal and leave programs without windows alone.
            if (!response.error.isEmpty())
                return;
            qInfo().noquote() << "[Quellor Text] The desktop did not agree to let Quellor Text "
                                 "run without a window; it may end it when none is open.";
        });
}
