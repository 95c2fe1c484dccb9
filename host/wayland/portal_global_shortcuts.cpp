// SPDX-License-Identifier: MIT
#include "host/wayland/portal_global_shortcuts.h"

#include "app/services/platform/chord_label.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDebug>
#include <QKeySequence>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kInterface = u"org.freedesktop.portal.GlobalShortcuts"_s;

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The desktop's list of bound shortcuts: id to its trigger_description (an invalid variant
// where it gives none); none when the answer holds no list.
std::optional<QVariantMap> listedShortcuts(const QVariant& shortcuts)
{
    const QDBusArgument list = shortcuts.value<QDBusArgument>();
    if (list.currentType() != QDBusArgument::ArrayType)
        return std::nullopt;
    QList<PortalShortcut> answered;
    list >> answered;
    QVariantMap listed;
    for (const PortalShortcut& shortcut : std::as_const(answered))
        listed.insert(shortcut.id, shortcut.properties.value(u"trigger_description"_s));
    return listed;
}

// kglobalaccel's allShortcutInfos, a(ssssssaiai): each action's id and the keys it holds
// (Qt key codes; none or 0 when it holds none), as the key sequence in words.
QMap<QString, QString> keysHeld(const QDBusArgument& infos)
{
    QMap<QString, QString> held;
    infos.beginArray();
    while (!infos.atEnd()) {
        QString id;
        QString ignored;
        QList<int> keys;
        QList<int> defaultKeys;
        infos.beginStructure();
        infos >> id >> ignored >> ignored >> ignored >> ignored >> ignored >> keys >> defaultKeys;
        infos.endStructure();
        QStringList words;
        for (const int key : std::as_const(keys)) {
            if (key != 0)
                words.append(QKeySequence(key).toString(QKeySequence::NativeText));
        }
        held.insert(id, words.join(u", "_s));
    }
    infos.endArray();
    return held;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    m_bindTimer.setSingleShot(true);
    m_bindTimer.setInterval(kBindDelayMs);
    connect(&m_bindTimer, &QTimer::timeout, this, &PortalGlobalShortcuts::bindNow);
    probe();
    // Any sender, checked in the slot: QtDBus drops signals of a connection made by service
    // name once its count of watchers for that name runs out, which the requests' own
    // watchers, made and ended for each call, can bring about.
    m_bus.connect(QString(), QString::fromLatin1(portal::kPath), kInterface, u"Activated"_s, this,
                  SLOT(onActivated(QDBusMessage)));
    auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(portal::kService), m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (!m_session.isEmpty() || m_available) {
                    forgetSession(u"the desktop portal went away"_s);
                    m_available = false;
                }
                // Whatever was under way was asked of the portal that went.
                ++m_generation;
                m_creating = m_binding = false;
                if (newOwner.isEmpty()) {
                    finishSettledIfIdle();
                    return;
                }
                // A restarted portal knows nothing of us: start over with the whole set.
                probe();
                if (m_available && !m_shortcuts.isEmpty())
                    scheduleBind();
            });
}

PortalGlobalShortcuts::~PortalGlobalShortcuts()
{
    for (const auto& waiter : std::exchange(m_settledWaiters, {}))
        waiter->finish();
    if (!m_session.isEmpty()) {
        m_bus.call(QDBusMessage::createMethodCall(QString::fromLatin1(portal::kService), m_session,
                                                  u"org.freedesktop.portal.Session"_s, u"Close"_s),
                   QDBus::NoBlock);
    }
}

void PortalGlobalShortcuts::probe()
{
    m_available = portal::offers(m_bus, kInterface);
    m_portalOwner =
        m_available ? m_bus.interface()->serviceOwner(QString::fromLatin1(portal::kService)).value()
                    : QString();
}

void PortalGlobalShortcuts::setTriggerForm(xdg_shortcuts::ShiftedKeys shiftedKeys,
                                           std::function<QByteArray()> keymap)
{
    m_shiftedKeys = shiftedKeys;
    m_keymap = std::move(keymap);
}

QString PortalGlobalShortcuts::preferredTrigger(const KeyChord& chord) const
{
    if (m_shiftedKeys == xdg_shortcuts::ShiftedKeys::asPressed)
        return xdg_shortcuts::triggerFor(chord);
    // The layout in use says which symbol Shift types on the chord's key.
    const xdg_shortcuts::KeyboardLayout layout(m_keymap ? m_keymap() : QByteArray());
    return xdg_shortcuts::triggerFor(chord, m_shiftedKeys, &layout);
}

QVariant PortalGlobalShortcuts::shortcutList(const QList<Shortcut>& shortcuts) const
{
    QList<PortalShortcut> list;
    for (const Shortcut& shortcut : shortcuts) {
        QVariantMap properties{{u"description"_s, shortcut.purpose.description.isEmpty()
                                                      ? shortcut.purpose.id
                                                      : shortcut.purpose.description}};
        const QString trigger = preferredTrigger(shortcut.chord);
        if (!trigger.isEmpty())
            properties.insert(u"preferred_trigger"_s, trigger);
        list.append({shortcut.purpose.id, properties});
    }
    return QVariant::fromValue(list);
}

QFuture<void> PortalGlobalShortcuts::registerHotkey(const KeyChord& chord,
                                                    std::function<void()> onPressed)
{
    return registerHotkey(chord, HotkeyPurpose{xdg_shortcuts::triggerFor(chord), QString()},
                          std::move(onPressed));
}

QFuture<void> PortalGlobalShortcuts::probeHotkey(const KeyChord&)
{
    if (!m_available)
        return unavailable();
    return QtFuture::makeReadyFuture();
}

QFuture<void> PortalGlobalShortcuts::unavailable() const
{
    return QtFuture::makeExceptionalFuture(std::make_exception_ptr(HotkeyRegistrationError(
        u"this desktop lets programs bind no global shortcuts; bind `Quellor_Text trigger` "
        "(or `Quellor_Text trigger --transform ID`) to a key in its keyboard settings"_s)));
}

QFuture<void> PortalGlobalShortcuts::registerHotkey(const KeyChord& chord,
                                                    const HotkeyPurpose& purpose,
                                                    std::function<void()> onPressed)
{
    if (!m_available)
        return unavailable();
    m_shortcuts.removeIf(
        [&purpose](const Shortcut& shortcut) { return shortcut.purpose.id == purpose.id; });
    m_shortcuts.append({chord, purpose, std::move(onPressed)});
    scheduleBind();
    return QtFuture::makeReadyFuture();
}

QFuture<void> PortalGlobalShortcuts::unregisterHotkey(const KeyChord& chord)
{
    const qsizetype before = m_shortcuts.size();
    m_shortcuts.removeIf([&chord](const Shortcut& shortcut) { return shortcut.chord == chord; });
    if (m_shortcuts.size() != before && m_available)
        scheduleBind();
    return QtFuture::makeReadyFuture();
}

void PortalGlobalShortcuts::scheduleBind()
{
    m_dirty = true;
    m_bindTimer.start();
}

QFuture<void> PortalGlobalShortcuts::settled()
{
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    m_settledWaiters.append(waiter);
    finishSettledIfIdle();
    return waiter->future();
}

void PortalGlobalShortcuts::finishSettledIfIdle()
{
    const bool pending =
        m_available && (m_dirty || m_creating || m_binding || m_bindTimer.isActive());
    if (pending)
        return;
    for (const auto& waiter : std::exchange(m_settledWaiters, {}))
        waiter->finish();
}

void PortalGlobalShortcuts::bindNow()
{
    // The step under way calls again when it ends, so nothing asked for meanwhile is lost.
    if (m_creating || m_binding || !m_available) {
        finishSettledIfIdle();
        return;
    }
    if (!m_dirty) {
        finishSettledIfIdle();
        return;
    }
    if (m_session.isEmpty()) {
        createSession();
    } else if (m_bindsAtCreation) {
        // This portal binds only at creation: the new set goes in a new session, under the
        // same token, so the desktop keeps one group of our shortcuts.
        closeSession();
        createSession();
    } else {
        bindOnSession();
    }
}

void PortalGlobalShortcuts::createSession()
{
    m_creating = true;
    const quint64 generation = m_generation;
    // The set goes along: some portals bind only what comes with the creation.
    const QList<Shortcut> sent = m_shortcuts;
    m_dirty = false;
    QVariantMap options{{u"session_handle_token"_s, QString::fromLatin1(kSessionToken)},
                        {u"shortcuts"_s, shortcutList(sent)}};
    portal::request(m_bus, kInterface, u"CreateSession"_s, {}, options, this)
        .then(this, [this, generation, sent](const portal::Response& response) {
            const QString session = response.results.value(u"session_handle"_s).toString();
            if (generation != m_generation) {
                // Made for a portal that has gone since; a session it still holds is ours
                // to close.
                if (response.ok() && !session.isEmpty()) {
                    m_bus.call(QDBusMessage::createMethodCall(
                                   QString::fromLatin1(portal::kService), session,
                                   u"org.freedesktop.portal.Session"_s, u"Close"_s),
                               QDBus::NoBlock);
                }
                return;
            }
            if (!response.ok() || session.isEmpty()) {
                m_creating = false;
                const QString why =
                    u"the desktop refused a global-shortcuts session"_s +
                    (response.error.isEmpty() ? QString() : u": "_s + response.error);
                qWarning().noquote()
                    << u"[Quellor Text] The desktop refused a global-shortcuts "
                       "session"_s +
                           (response.error.isEmpty() ? QString() : u": "_s + response.error);
                m_dirty = false;
                refuseAll(m_shortcuts, why);
                emit bound(false);
                finishSettledIfIdle();
                return;
            }
            m_session = session;
            m_bus.connect(QString::fromLatin1(portal::kService), m_session,
                          u"org.freedesktop.portal.Session"_s, u"Closed"_s, this,
                          SLOT(onSessionClosed(QVariantMap)));
            const std::optional<QVariantMap> listed =
                listedShortcuts(response.results.value(u"shortcuts"_s));
            m_bindsAtCreation = listed.has_value();
            if (m_bindsAtCreation) {
                checkKeysHeld(sent, *listed, generation);
                return;
            }
            // The standard way: the set is bound on the session.
            m_creating = false;
            m_dirty = true;
            bindNow();
        });
}

void PortalGlobalShortcuts::checkKeysHeld(const QList<Shortcut>& sent, const QVariantMap& listed,
                                          quint64 generation)
{
    // Plasma's portal names the trigger it asked for even where kglobalaccel gave that key
    // to another shortcut (Ctrl+F1 is KWin's): kglobalaccel says which keys ours hold, in
    // the group it keeps under our session token. It is never started for this.
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.kde.kglobalaccel"_s, u"/component/"_s + QString::fromLatin1(kSessionToken),
        u"org.kde.kglobalaccel.Component"_s, u"allShortcutInfos"_s);
    call.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, sent, listed, generation](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (generation != m_generation)
                    return;
                m_creating = false;
                const QDBusMessage reply = finished->reply();
                std::optional<QMap<QString, QString>> held;
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    held = keysHeld(reply.arguments().constFirst().value<QDBusArgument>());
                }
                takeBoundList(sent, listed, held);
                bindNow();
            });
}

void PortalGlobalShortcuts::bindOnSession()
{
    m_dirty = false;
    m_binding = true;
    const QList<Shortcut> sent = m_shortcuts;
    const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(m_session)),
                                 shortcutList(sent), QString()};
    const quint64 generation = m_generation;
    portal::request(m_bus, kInterface, u"BindShortcuts"_s, arguments, {}, this)
        .then(this, [this, generation, sent](const portal::Response& response) {
            if (generation != m_generation)
                return;
            m_binding = false;
            bindAnswered(sent, response);
        });
}

void PortalGlobalShortcuts::bindAnswered(const QList<Shortcut>& sent,
                                         const portal::Response& response)
{
    if (!response.ok()) {
        if (response.code == portal::Response::cancelled) {
            qInfo().noquote() << "[Quellor Text] The global shortcuts were not bound: "
                                 "the request was cancelled.";
            refuseAll(sent, u"the request to bind it was cancelled"_s);
        } else if (!m_retriedWithNewSession && !m_session.isEmpty()) {
            // Some portals take one bind per session: a fresh session, once, and the old
            // one closed so the desktop does not keep it.
            m_retriedWithNewSession = true;
            closeSession();
            m_dirty = true;
            bindNow();
            return;
        } else {
            qWarning().noquote() << u"[Quellor Text] The desktop refused the global shortcuts"_s +
                                        (response.error.isEmpty() ? QString()
                                                                  : u": "_s + response.error);
            refuseAll(sent, u"the desktop refused it"_s);
        }
        emit bound(false);
        bindNow();
        return;
    }
    m_retriedWithNewSession = false;
    takeBoundList(sent, listedShortcuts(response.results.value(u"shortcuts"_s)));
    bindNow();
}

void PortalGlobalShortcuts::takeBoundList(const QList<Shortcut>& sent,
                                          const std::optional<QVariantMap>& listed,
                                          const std::optional<QMap<QString, QString>>& held)
{
    m_boundTriggers.clear();
    // Listed with an empty trigger: the desktop knows the shortcut but gave it no key (KDE
    // does so for a trigger it cannot read). Listed with one that kglobalaccel holds for
    // another shortcut: taken.
    QStringList keyless;
    QStringList taken;
    if (listed) {
        for (auto it = listed->cbegin(); it != listed->cend(); ++it) {
            const QVariant& trigger = it.value();
            if (trigger.isValid() && trigger.toString().isEmpty())
                keyless.append(it.key());
            else if (held && held->value(it.key()).isEmpty())
                taken.append(it.key());
            else
                m_boundTriggers.insert(it.key(), held ? held->value(it.key()) : trigger.toString());
        }
    }
    // A portal that answers without the list bound what it was sent.
    QStringList boundIds;
    QStringList boundWords;
    QStringList refusedWords;
    for (const Shortcut& shortcut : sent) {
        const QString chord = describeChord(shortcut.chord);
        if (!listed || m_boundTriggers.contains(shortcut.purpose.id)) {
            boundIds.append(shortcut.purpose.id);
            const QString trigger = m_boundTriggers.value(shortcut.purpose.id);
            boundWords.append(trigger.isEmpty() || trigger == chord ? chord
                                                                    : chord + u" as "_s + trigger);
        } else {
            refusedWords.append(chord);
        }
    }
    QString line =
        u"[Quellor Text] The desktop bound %1 of %2 global shortcuts"_s.arg(boundIds.size())
            .arg(sent.size());
    if (!boundWords.isEmpty())
        line += u" ("_s + boundWords.join(u", "_s) + u')';
    if (!refusedWords.isEmpty())
        line += u"; refused: "_s + refusedWords.join(u", "_s);
    qInfo().noquote() << line + u'.';
    report(sent, boundIds, u"the desktop did not bind it"_s, keyless, taken);
    emit bound(boundIds.size() == sent.size());
}

void PortalGlobalShortcuts::report(const QList<Shortcut>& sent, const QStringList& boundIds,
                                   const QString& why, const QStringList& keyless,
                                   const QStringList& taken)
{
    QList<Shortcut> refused;
    for (const Shortcut& shortcut : sent) {
        // A chord changed or removed since it was sent is answered by a later bind.
        const bool stillWanted = std::any_of(
            m_shortcuts.cbegin(), m_shortcuts.cend(), [&shortcut](const Shortcut& wanted) {
                return wanted.purpose.id == shortcut.purpose.id && wanted.chord == shortcut.chord;
            });
        if (!stillWanted)
            continue;
        const bool bound = boundIds.contains(shortcut.purpose.id);
        QString reason;
        if (!bound) {
            if (keyless.contains(shortcut.purpose.id)) {
                reason = u"the desktop gave it no key (it could not use %1)"_s.arg(
                    preferredTrigger(shortcut.chord));
            } else if (taken.contains(shortcut.purpose.id)) {
                reason = u"another shortcut of the desktop holds that key"_s;
            } else {
                reason = why;
            }
        }
        if (!bound)
            refused.append(shortcut);
        if (m_outcomes) {
            m_outcomes({shortcut.purpose.id, shortcut.chord, bound, reason,
                        m_boundTriggers.value(shortcut.purpose.id)});
        }
    }
    // What the desktop refused is no longer ours to ask for: the hotkey service forgot it,
    // and the next set sent (for another change) must not carry it back.
    m_shortcuts.removeIf([&refused](const Shortcut& wanted) {
        return std::any_of(refused.cbegin(), refused.cend(), [&wanted](const Shortcut& gone) {
            return gone.purpose.id == wanted.purpose.id && gone.chord == wanted.chord;
        });
    });
}

void PortalGlobalShortcuts::refuseAll(const QList<Shortcut>& sent, const QString& why)
{
    report(sent, {}, why);
}

void PortalGlobalShortcuts::onActivated(const QDBusMessage& signal)
{
    // Only the portal speaks for our session.
    const QVariantList arguments = signal.arguments();
    if (signal.service() != m_portalOwner || arguments.size() < 2 || m_session.isEmpty())
        return;
    if (qdbus_cast<QDBusObjectPath>(arguments.at(0)).path() != m_session)
        return;
    const QString id = arguments.at(1).toString();
    for (const Shortcut& shortcut : std::as_const(m_shortcuts)) {
        if (shortcut.purpose.id == id && shortcut.onPressed) {
            // Queued: a handler may rebind, which changes the list.
            QMetaObject::invokeMethod(this, shortcut.onPressed, Qt::QueuedConnection);
            return;
        }
    }
}

void PortalGlobalShortcuts::onSessionClosed(const QVariantMap&)
{
    forgetSession(u"the desktop closed the global-shortcuts session"_s);
    if (!m_shortcuts.isEmpty())
        scheduleBind();
}

void PortalGlobalShortcuts::closeSession()
{
    if (m_session.isEmpty())
        return;
    m_bus.call(QDBusMessage::createMethodCall(QString::fromLatin1(portal::kService), m_session,
                                              u"org.freedesktop.portal.Session"_s, u"Close"_s),
               QDBus::NoBlock);
    forgetSession(QString());
}

void PortalGlobalShortcuts::forgetSession(const QString& why)
{
    if (m_session.isEmpty())
        return;
    if (!why.isEmpty()) {
        qWarning().noquote() << u"[Quellor Text] Global shortcuts stopped: "_s + why +
                                    u". `Quellor_Text trigger` still works."_s;
    }
    m_bus.disconnect(QString::fromLatin1(portal::kService), m_session,
                     u"org.freedesktop.portal.Session"_s, u"Closed"_s, this,
                     SLOT(onSessionClosed(QVariantMap)));
    m_session.clear();
    m_boundTriggers.clear();
    // A bind still under way on it will find no session to answer for.
    ++m_generation;
    m_binding = false;
}
