// SPDX-License-Identifier: MIT
#include "host/wayland/portal_remote_desktop.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDebug>
#include <QPromise>

#include <xkbcommon/xkbcommon-keysyms.h>

using namespace Qt::StringLiterals;

namespace {

// Sends Ctrl+V to other programs through a keyboard session of the RemoteDesktop portal.
// ensureStarted chains three requests, CreateSession, SelectDevices and Start, each sent from the
// continuation of the one before. m_session is filled after the first and m_started set after the
// last, and sendPaste needs both. A failed start, a Closed signal or a new owner of the portal's
// bus name leads to forgetSession, after which ensureStarted may begin again unless the user
// cancelled.
const QString kInterface = u"org.freedesktop.portal.RemoteDesktop"_s;
// A bit in the portal's device mask, so it is tested with & rather than ==: a mask of 3 includes
// the keyboard, a mask of 2 does not.
constexpr uint kKeyboard = 1;
// Kept until the user revokes it: one question, ever.
constexpr uint kPersistUntilRevoked = 2;

} // namespace

PortalRemoteDesktop::PortalRemoteDesktop(TokenStore tokens, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_tokens(std::move(tokens))
    , m_bus(std::move(bus))
{
    // Both questions block the constructor, each for at most two seconds. An error, a timeout or
    // an empty reply leaves m_available false.
    if (portal::offers(m_bus, kInterface)) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QString::fromLatin1(portal::kService), QString::fromLatin1(portal::kPath),
            u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get << kInterface << u"AvailableDeviceTypes"_s;
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, 2000);
        m_available =
            reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
            (reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt() & kKeyboard);
    }
    auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(portal::kService), m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // A session belongs to the portal process that made it, so it is dropped before
                // the new owner is asked. An empty newOwner means nobody holds the name, and &&
                // then skips the blocking call.
                forgetSession(u"the desktop portal went away"_s);
                m_available = !newOwner.isEmpty() && portal::offers(m_bus, kInterface);
            });
}

PortalRemoteDesktop::~PortalRemoteDesktop()
{
    // The bus connection can outlive this object, so the session is closed explicitly. NoBlock
    // sends the call without waiting for an answer, which keeps shutdown from hanging on the
    // portal.
    if (!m_session.isEmpty()) {
        m_bus.call(QDBusMessage::createMethodCall(QString::fromLatin1(portal::kService), m_session,
                                                  u"org.freedesktop.portal.Session"_s, u"Close"_s),
                   QDBus::NoBlock);
    }
}

QFuture<bool> PortalRemoteDesktop::ensureStarted()
{
    if (isStarted())
        return QtFuture::makeReadyFuture(true);
    if (!m_available || m_refused)
        return QtFuture::makeReadyFuture(false);
    // Callers that arrive during a start share its future, so one start runs at a time and the
    // user sees one question.
    if (m_starting)
        return *m_starting;

    // QPromise cannot be copied, so fail and the nested continuations hold it through a shared
    // pointer.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    m_starting = promise->future();
    // Ends the start on each failing path. Only the user's cancel sets m_refused and blocks later
    // attempts; after other failures the next ensureStarted tries again.
    auto fail = [this, promise](const QString& what, const portal::Response& response) {
        if (response.code == portal::Response::cancelled) {
            m_refused = true;
            qInfo().noquote() << "[Quellor Text] Sending keys was not allowed; results stay on "
                                 "the clipboard.";
        } else {
            qWarning().noquote() << u"[Quellor Text] The remote-desktop portal failed to "_s +
                                        what +
                                        (response.error.isEmpty() ? QString()
                                                                  : u": "_s + response.error);
        }
        // State is reset before the promise finishes: a caller that reacts to false by calling
        // ensureStarted then gets a new attempt, not this finished future. The reason is left out
        // because the failure was logged above.
        forgetSession(QString());
        m_starting.reset();
        promise->addResult(false);
        promise->finish();
    };

    QVariantMap options{{u"session_handle_token"_s, portal::newToken()}};
    // Giving this as the context runs the continuations in this object's thread and drops them if
    // the object is destroyed first.
    portal::request(m_bus, kInterface, u"CreateSession"_s, {}, options, this)
        .then(this, [this, promise, fail](const portal::Response& created) {
            m_session = created.results.value(u"session_handle"_s).toString();
            if (!created.ok() || m_session.isEmpty()) {
                fail(u"create a session"_s, created);
                return;
            }
            // Subscribes to this session's path alone. forgetSession must disconnect with the same
            // arguments for the match to be removed.
            m_bus.connect(QString::fromLatin1(portal::kService), m_session,
                          u"org.freedesktop.portal.Session"_s, u"Closed"_s, this,
                          SLOT(onSessionClosed(QVariantMap)));
            QVariantMap select{{u"types"_s, kKeyboard}, {u"persist_mode"_s, kPersistUntilRevoked}};
            // Either function of the store may be unset. Without a token the option is left out,
            // and the portal treats the session as a new one.
            const QString token = m_tokens.load ? m_tokens.load() : QString();
            if (!token.isEmpty())
                select.insert(u"restore_token"_s, token);
            const QVariantList session{QVariant::fromValue(QDBusObjectPath(m_session))};
            portal::request(m_bus, kInterface, u"SelectDevices"_s, session, select, this)
                .then(this, [this, promise, fail, session](const portal::Response& selected) {
                    if (!selected.ok()) {
                        fail(u"choose the keyboard"_s, selected);
                        return;
                    }
                    // Start takes a parent window identifier between the session and the options;
                    // request appends the options itself.
                    portal::request(m_bus, kInterface, u"Start"_s,
                                    session + QVariantList{QString()}, {}, this)
                        .then(this, [this, promise, fail](const portal::Response& started) {
                            // A successful answer is not enough, since the devices granted may
                            // lack the keyboard. That case fails with the code success, so it does
                            // not count as a refusal.
                            if (!started.ok() ||
                                !(started.results.value(u"devices"_s).toUInt() & kKeyboard)) {
                                fail(u"start"_s, started);
                                return;
                            }
                            const QString next =
                                started.results.value(u"restore_token"_s).toString();
                            // A restore token serves for one restore, so the one from each Start
                            // replaces the one stored. If none comes, the store is left as it is.
                            if (!next.isEmpty() && m_tokens.save)
                                m_tokens.save(next);
                            // Set before the promise finishes, so a caller resumed with true can
                            // call sendPaste at once.
                            m_started = true;
                            m_starting.reset();
                            promise->addResult(true);
                            promise->finish();
                        });
                });
        });
    return promise->future();
}

bool PortalRemoteDesktop::notifyKeysym(int keysym, bool pressed)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(portal::kService),
                                                       QString::fromLatin1(portal::kPath),
                                                       kInterface, u"NotifyKeyboardKeysym"_s);
    // The argument types must match the method's D-Bus signature: an object path, a map, a signed
    // keysym and an unsigned state, hence the cast.
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << keysym
         << uint(pressed ? 1 : 0);
    // In order, and each must reach the portal before the next: a blocking call is the way
    // to keep key down before key up. The portal answers at once.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qWarning().noquote() << u"[Quellor Text] The remote-desktop portal refused a key: "_s +
                                    reply.errorMessage();
        return false;
    }
    return true;
}

bool PortalRemoteDesktop::sendPaste(bool withShift)
{
    if (!isStarted())
        return false;
    // If Control does not go down, no key is held yet and there is nothing to release.
    if (!notifyKeysym(XKB_KEY_Control_L, true))
        return false;
    // With withShift the order is Control down, Shift down, v down, v up, Shift up, Control up.
    // Without it shifted is true at once and no Shift event is sent. A refused Shift skips v, so a
    // terminal never gets a plain Ctrl+V instead.
    const bool shifted = !withShift || notifyKeysym(XKB_KEY_Shift_L, true);
    const bool sent = shifted && notifyKeysym(XKB_KEY_v, true) && notifyKeysym(XKB_KEY_v, false);
    // The modifiers go up whatever happened, so none is left held.
    if (withShift && shifted)
        notifyKeysym(XKB_KEY_Shift_L, false);
    notifyKeysym(XKB_KEY_Control_L, false);
    return sent;
}

void PortalRemoteDesktop::onSessionClosed(const QVariantMap&)
{
    forgetSession(u"the desktop ended the remote-desktop session"_s);
}

void PortalRemoteDesktop::forgetSession(const QString& why)
{
    // With no session there is nothing to undo, so repeated calls are harmless and log nothing.
    // m_refused is left alone: a refusal outlasts the session.
    if (m_session.isEmpty())
        return;
    if (!why.isEmpty())
        qInfo().noquote() << u"[Quellor Text] Keys cannot be sent for now: "_s + why + u'.';
    // Must come before m_session is cleared, because the path is part of the match to remove.
    m_bus.disconnect(QString::fromLatin1(portal::kService), m_session,
                     u"org.freedesktop.portal.Session"_s, u"Closed"_s, this,
                     SLOT(onSessionClosed(QVariantMap)));
    m_session.clear();
    m_started = false;
}
