// SPDX-License-Identifier: MIT
#include "halvark_theme/desktop_color_scheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// Read answers the value wrapped in one more variant than ReadOne; unwrap every layer.
QVariant unwrapped(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// A portal this long silent is treated as absent; the palette reading stays.
constexpr int kReadTimeoutMs = 2000;

} // namespace

// Only stores the connection. Nothing is sent until start(), which leaves the owner time to
// connect to the signals.
DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

std::optional<bool> DesktopColorScheme::prefersDark() const
{
    switch (m_preference) {
    case Preference::dark:
        return true;
    case Preference::light:
        return false;
    case Preference::none:
        // No preference is an empty optional and not false, so callers can tell it from a wish for
        // light.
        break;
    }
    return std::nullopt;
}

DesktopColorScheme::Preference DesktopColorScheme::fromPortalValue(uint value)
{
    switch (value) {
    case 1:
        return Preference::dark;
    case 2:
        return Preference::light;
    default:
        return Preference::none;
    }
}

void DesktopColorScheme::start()
{
    // Without a bus, answered() is emitted from inside start(), so listeners have to be connected
    // before the call.
    if (!m_bus.isConnected()) {
        finishFirstRead();
        return;
    }
    // Subscribing comes before the read, so a change made while the read is under way is not
    // missed.
    m_bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                  QString::fromLatin1(kInterface), u"SettingChanged"_s, this,
                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(u"ReadOne"_s);
}

void DesktopColorScheme::read(const QString& method)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), method);
    call << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
    // The watcher is a child of this object, so it goes away with it and no reply reaches a
    // destroyed receiver.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kReadTimeoutMs), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this,
        [this, method](QDBusPendingCallWatcher* finished) { onReadFinished(finished, method); });
}

void DesktopColorScheme::onReadFinished(QDBusPendingCallWatcher* call, const QString& method)
{
    // The watcher is still emitting its signal here, so it is deleted later, from the event loop.
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.isError()) {
        // Portals before version 2 have Read only.
        if (method == u"ReadOne" && reply.error().type() == QDBusError::UnknownMethod) {
            // The second try passes "Read", which the test above does not match, so there is one
            // fallback at most. The first read has not ended yet, hence no answered() here.
            read(u"Read"_s);
            return;
        }
        finishFirstRead();
        return;
    }
    // The value is stored first, so listeners to answered() already see the preference; changed(),
    // if due, comes before it.
    take(reply.argumentAt<0>().variant());
    finishFirstRead();
}

void DesktopColorScheme::onSettingChanged(const QString& nameSpace, const QString& key,
                                          const QDBusVariant& value)
{
    // The portal sends this signal for other settings too.
    if (nameSpace != QLatin1String(kNamespace) || key != QLatin1String(kKey))
        return;
    take(value.variant());
}

void DesktopColorScheme::take(const QVariant& value)
{
    const QVariant inner = unwrapped(value);
    bool ok = false;
    const uint number = inner.toUInt(&ok);
    // A value that does not convert to a number counts as no preference.
    const Preference preference = ok ? fromPortalValue(number) : Preference::none;
    // The preference starts as none, so a first read that finds 0 emits no changed().
    if (preference == m_preference)
        return;
    m_preference = preference;
    emit changed();
}

void DesktopColorScheme::finishFirstRead()
{
    if (m_answered)
        return;
    m_answered = true;
    emit answered();
}
