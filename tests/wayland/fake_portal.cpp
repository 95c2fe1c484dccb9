// SPDX-License-Identifier: MIT
// A desktop portal on the session bus that speaks the documented messages of the
// GlobalShortcuts and RemoteDesktop interfaces (org.freedesktop.portal.Desktop), for the
// tests of the portal clients where no desktop with those portals can run headless. It
// prints each call it gets as a line on standard output and takes commands on standard
// input: "activate ID" (the Activated signal), "impostor ID" (the same signal from another
// bus name than the portal's), "close" (closes every session).
//
//   fake_portal [--refuse-bind] [--cancel-bind] [--bind-first-only] [--one-bind-per-session]
//               [--slow-session] [--cancel-remote] [--bind-at-create]
//
// --bind-at-create does as Plasma 5.27's portal: the shortcuts that come with CreateSession
// are bound and listed in its answer, and BindShortcuts binds nothing, answering the
// session's list as it stands. --keyless TRIGGER lists that trigger with an empty
// trigger_description, as KDE does for one it cannot read.
// --bind-first-only answers a bind with only its first shortcut bound; --one-bind-per-session
// refuses a second bind on a session, as some portals do; --slow-session answers
// CreateSession after half a second.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Answers portal calls on the session bus from one virtual object, with canned outcomes chosen by
// command-line flags. A request goes through Portal::handleMessage, which prints a line, has
// respond() schedule the Response signal and then replies with the request path, so the outcome
// arrives in a later turn of the event loop. The session paths kept in the Portal decide whether a
// later bind is accepted, and the latest GlobalShortcuts session is the one named in activations.
// Shortcut is the id and property map that travel in both directions; its metatypes must be
// registered before the first call comes in.
struct Shortcut {
    QString id;
    QVariantMap properties;
};

// Writes the D-Bus structure (sa{sv}): the id, then the properties. A list of shortcuts becomes an
// array of these.
QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Reads the members in the order the other operator writes them; the two must change together, or
// clients and portal no longer agree on the signature.
const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void say(const QString& line)
{
    // The flush matters when standard output is a pipe: it is then fully buffered, and a test
    // waiting for the line would not see it in time.
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

} // namespace

// Must stand outside the unnamed namespace, since the macro specialises a template of Qt's in the
// global namespace.
Q_DECLARE_METATYPE(Shortcut)

// The portal object: every call is read off the message, as the portal's documentation
// describes it, and answered by hand.
class Portal : public QDBusVirtualObject {
public:
    bool refuseBind = false;
    bool cancelBind = false;
    bool bindFirstOnly = false;
    bool oneBindPerSession = false;
    bool slowSession = false;
    bool cancelRemote = false;
    bool bindAtCreate = false;
    // A trigger equal to this one is answered with an empty trigger_description; only the
    // bindAtCreate path looks at it.
    QString keyless;
    // The answer given at CreateSession, by session path, so that a later BindShortcuts can repeat
    // it.
    QMap<QString, QList<Shortcut>> boundAtCreate;
    QStringList sessions;
    // Sessions with a successful bind. A refused or cancelled bind is not entered, so it doesn't
    // count as the first one under oneBindPerSession.
    QStringList boundSessions;
    // The latest GlobalShortcuts session; empty until one is created, and activation commands are
    // ignored until then.
    QString shortcutsSession;
    int tokens = 0;

    QString introspect(const QString&) const override { return {}; }

    // Returns true once a reply has been sent, and false to hand the message back to Qt D-Bus as
    // not handled.
    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override
    {
        const QString member = call.interface() + u'.' + call.member();
        const QVariantList args = call.arguments();
        const auto reply = [&](const QVariantList& values) {
            bus.send(call.createReply(values));
        };
        // A missing argument gives an invalid QVariant and so an empty map, which lets the lookups
        // below fall back to their defaults.
        const auto options = [&](int index) {
            return qdbus_cast<QVariantMap>(args.value(index));
        };
        if (member == u"org.freedesktop.DBus.Properties.Get") {
            const QString name = args.value(0).toString() + u'.' + args.value(1).toString();
            uint value = 0;
            if (name == u"org.freedesktop.portal.GlobalShortcuts.version")
                value = 1;
            else if (name == u"org.freedesktop.portal.RemoteDesktop.version")
                value = 2;
            else if (name == u"org.freedesktop.portal.RemoteDesktop.AvailableDeviceTypes")
                value = 1 | 2;
            else
                return false;
            // Properties.Get returns a variant, hence the QDBusVariant around the number; a bare
            // uint would go out with another signature.
            reply({QVariant::fromValue(QDBusVariant(value))});
            return true;
        }
        // Both interfaces create sessions in the same way; only GlobalShortcuts also records the
        // session for activations and reads shortcuts from the options.
        if (member == u"org.freedesktop.portal.GlobalShortcuts.CreateSession" ||
            member == u"org.freedesktop.portal.RemoteDesktop.CreateSession") {
            const QString session = newSession(call, options(0));
            QVariantMap results{{u"session_handle"_s, session}};
            QString line = call.interface().section(u'.', -1) + u".CreateSession"_s;
            if (call.interface().endsWith(u"GlobalShortcuts")) {
                shortcutsSession = session;
                // With no shortcuts in the options this is an empty list, and the printed line
                // then ends with the space after the token.
                const QList<Shortcut> sent =
                    qdbus_cast<QList<Shortcut>>(options(0).value(u"shortcuts"_s));
                line += u' ' + options(0).value(u"session_handle_token"_s).toString() + u' ' +
                        describe(sent);
                if (bindAtCreate) {
                    QList<Shortcut> answer;
                    // Works on copies, as the property map is replaced outright: the answer
                    // carries description and trigger_description but no longer preferred_trigger.
                    for (Shortcut shortcut : sent) {
                        const QString trigger =
                            shortcut.properties.value(u"preferred_trigger"_s).toString();
                        shortcut.properties = {
                            {u"description"_s, shortcut.properties.value(u"description"_s)},
                            {u"trigger_description"_s, trigger == keyless ? QString() : trigger}};
                        answer.append(shortcut);
                    }
                    boundAtCreate.insert(session, answer);
                    results.insert(u"shortcuts"_s, QVariant::fromValue(answer));
                }
            }
            say(line);
            // The request path is returned at once even with slowSession; only the Response signal
            // waits, 500 ms instead of 10.
            reply({respond(call, options(0), 0, results, slowSession ? 500 : 10)});
            return true;
        }
        if (member == u"org.freedesktop.portal.GlobalShortcuts.BindShortcuts") {
            const QString session = qdbus_cast<QDBusObjectPath>(args.value(0)).path();
            const QList<Shortcut> shortcuts = qdbus_cast<QList<Shortcut>>(args.value(1));
            // Printed as id=trigger|description, joined by semicolons, for example
            // "copy=CTRL+c|Copy;paste=CTRL+v|Paste". The line goes out before the outcome is
            // chosen, so refused binds show up as well.
            QStringList described;
            for (const Shortcut& shortcut : shortcuts) {
                described.append(shortcut.id + u'=' +
                                 shortcut.properties.value(u"preferred_trigger"_s).toString() +
                                 u'|' + shortcut.properties.value(u"description"_s).toString());
            }
            const bool known = sessions.contains(session);
            say(u"GlobalShortcuts.BindShortcuts "_s +
                (known ? u"known-session "_s : u"unknown-session "_s) + described.join(u';'));
            // Tested before the refusal and cancel flags, which therefore have no effect together
            // with bindAtCreate. A session with no stored answer gets an empty list.
            if (bindAtCreate) {
                // Opens the desktop's settings and binds nothing.
                reply({respond(
                    call, options(3), 0,
                    {{u"shortcuts"_s, QVariant::fromValue(boundAtCreate.value(session))}})});
                return true;
            }
            // Has to be read before the session is appended below, or the first bind would already
            // count as a repeat.
            const bool again = boundSessions.contains(session);
            // A session that was never created here, or has been closed, is refused with code 2
            // whatever the flags say.
            if (refuseBind || !known || (oneBindPerSession && again)) {
                reply({respond(call, options(3), 2, {})});
                return true;
            }
            if (cancelBind) {
                reply({respond(call, options(3), 1, {})});
                return true;
            }
            boundSessions.append(session);
            QList<Shortcut> answer;
            // Unlike the answer at creation, this one keeps the properties the client sent and
            // adds trigger_description to them. mid(0, 1) of an empty list is empty, so a bind
            // with no shortcuts is answered with none.
            for (Shortcut shortcut : bindFirstOnly ? shortcuts.mid(0, 1) : shortcuts) {
                shortcut.properties.insert(
                    u"trigger_description"_s,
                    shortcut.properties.value(u"preferred_trigger"_s).toString());
                answer.append(shortcut);
            }
            reply({respond(call, options(3), 0, {{u"shortcuts"_s, QVariant::fromValue(answer)}})});
            return true;
        }
        // The options are argument 1 here, after the session; the value printed for a missing
        // restore_token is "none".
        if (member == u"org.freedesktop.portal.RemoteDesktop.SelectDevices") {
            const QVariantMap chosen = options(1);
            say(u"RemoteDesktop.SelectDevices types=%1 persist=%2 token=%3"_s.arg(
                chosen.value(u"types"_s).toString(), chosen.value(u"persist_mode"_s).toString(),
                chosen.value(u"restore_token"_s, u"none"_s).toString()));
            reply({respond(call, chosen, 0, {})});
            return true;
        }
        // The options are argument 2. A cancelled Start returns before the counter moves, so the
        // first successful one yields "token-1" and the next "token-2", which lets a test tell a
        // fresh token from a stored one.
        if (member == u"org.freedesktop.portal.RemoteDesktop.Start") {
            say(u"RemoteDesktop.Start"_s);
            if (cancelRemote) {
                reply({respond(call, options(2), 1, {})});
                return true;
            }
            // The uint cast fixes the D-Bus type of devices; a plain 1 would be sent as a signed
            // integer.
            reply({respond(
                call, options(2), 0,
                {{u"devices"_s, uint(1)}, {u"restore_token"_s, u"token-%1"_s.arg(++tokens)}})});
            return true;
        }
        // Answered directly with an empty reply and no Response signal. Arguments 2 and 3, the
        // keysym and the state, are printed as decimal numbers.
        if (member == u"org.freedesktop.portal.RemoteDesktop.NotifyKeyboardKeysym") {
            say(u"RemoteDesktop.NotifyKeyboardKeysym %1 %2"_s.arg(args.value(2).toInt())
                    .arg(args.value(3).toUInt()));
            reply({});
            return true;
        }
        // The call is addressed to the session's own object, so its path is the key. The line is
        // built before the removal; a second Close of the same session prints "unknown".
        if (member == u"org.freedesktop.portal.Session.Close") {
            say(u"Session.Close "_s + (sessions.contains(call.path()) ? u"open"_s : u"unknown"_s));
            sessions.removeAll(call.path());
            boundSessions.removeAll(call.path());
            reply({});
            return true;
        }
        return false;
    }

    // Schedules the outcome and returns the request path for the caller to reply with. The path
    // follows from the sender and its token: ":1.42" with token "t1" gives ".../request/1_42/t1".
    // A client can work it out beforehand and listen before it calls.
    QDBusObjectPath respond(const QDBusMessage& call, const QVariantMap& options, uint code,
                            const QVariantMap& results, int delayMs = 10)
    {
        QString sender = call.service();
        sender.remove(0, 1).replace(u'.', u'_');
        const QString path = u"/org/freedesktop/portal/desktop/request/"_s + sender + u'/' +
                             options.value(u"handle_token"_s).toString();
        // After the method's own reply, as the portal does.
        QTimer::singleShot(delayMs, [path, code, results] {
            // The timer fires after handleMessage has returned, so the lambda holds copies of all
            // it needs and no reference to the call.
            QDBusMessage response = QDBusMessage::createSignal(
                path, u"org.freedesktop.portal.Request"_s, u"Response"_s);
            // The order is part of the signal's signature: first the code, then the results.
            response << code << results;
            QDBusConnection::sessionBus().send(response);
        });
        return QDBusObjectPath(path);
    }

    static QString describe(const QList<Shortcut>& shortcuts)
    {
        QStringList described;
        for (const Shortcut& shortcut : shortcuts) {
            described.append(shortcut.id + u'=' +
                             shortcut.properties.value(u"preferred_trigger"_s).toString());
        }
        return described.join(u';');
    }

    // Builds the path as respond() does, but from session_handle_token, and remembers it, which is
    // what makes later binds on it count as known.
    QString newSession(const QDBusMessage& call, const QVariantMap& options)
    {
        QString sender = call.service();
        sender.remove(0, 1).replace(u'.', u'_');
        const QString session = u"/org/freedesktop/portal/desktop/session/"_s + sender + u'/' +
                                options.value(u"session_handle_token"_s).toString();
        sessions.append(session);
        return session;
    }

    // The signal comes from the portal's path and names the session in its first argument. The bus
    // decides which sender name receivers see. The id is sent as given, without checking that it
    // was bound. Callers make sure a session exists, since an empty object path is not valid on
    // D-Bus.
    void activate(const QString& id, QDBusConnection bus = QDBusConnection::sessionBus())
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(u"/org/freedesktop/portal/desktop"_s,
                                       u"org.freedesktop.portal.GlobalShortcuts"_s, u"Activated"_s);
        signal << QVariant::fromValue(QDBusObjectPath(shortcutsSession)) << id << qulonglong(0)
               << QVariantMap();
        bus.send(signal);
    }

    // Sends Closed from each session's own path, then forgets them, so a later Session.Close on
    // one of them prints "unknown".
    void closeSessions()
    {
        for (const QString& session : std::as_const(sessions)) {
            QDBusConnection::sessionBus().send(
                QDBusMessage::createSignal(session, u"org.freedesktop.portal.Session"_s,
                                           u"Closed"_s)
                << QVariantMap());
        }
        sessions.clear();
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // Both types are needed: the list is what travels in messages, and its elements are marshalled
    // with the operators above.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    Portal portal;
    portal.refuseBind = application.arguments().contains(u"--refuse-bind"_s);
    portal.cancelBind = application.arguments().contains(u"--cancel-bind"_s);
    portal.bindFirstOnly = application.arguments().contains(u"--bind-first-only"_s);
    portal.oneBindPerSession = application.arguments().contains(u"--one-bind-per-session"_s);
    portal.slowSession = application.arguments().contains(u"--slow-session"_s);
    portal.cancelRemote = application.arguments().contains(u"--cancel-remote"_s);
    portal.bindAtCreate = application.arguments().contains(u"--bind-at-create"_s);
    // With nothing after the option, value() gives an empty string instead of failing.
    if (const qsizetype at = application.arguments().indexOf(u"--keyless"_s); at >= 0)
        portal.keyless = application.arguments().value(at + 1);
    // The object is registered before the name is requested, so a client that sees the name appear
    // finds something to answer it. Anything but ServiceRegistered, being queued included, ends
    // the program with 1.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Sessions and requests live below the portal's path, so it answers for the subtree.
    // The desktop's own portal, started on demand by an earlier program in the session,
    // lets another take its name over.
    if (!bus.registerVirtualObject(u"/org/freedesktop/portal/desktop"_s, &portal,
                                   QDBusConnection::SubPath) ||
        bus.interface()->registerService(u"org.freedesktop.portal.Desktop"_s,
                                         QDBusConnectionInterface::ReplaceExistingService,
                                         QDBusConnectionInterface::DontAllowReplacement) !=
            QDBusConnectionInterface::ServiceRegistered) {
        std::fputs("fake_portal: cannot take the portal's name\n", stderr);
        return 1;
    }
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &application, [&] {
        char line[256];
        const ssize_t got = ::read(STDIN_FILENO, line, sizeof line - 1);
        // End of input quits the loop, so a test can stop the program by closing its pipe.
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        // One read may bring several commands at once; they are carried out in order.
        for (const QString& command :
             QString::fromUtf8(line, got).split(u'\n', Qt::SkipEmptyParts)) {
            if (command.startsWith(u"activate "_s) && !portal.shortcutsSession.isEmpty()) {
                // Both "activate " and "impostor " are nine characters long, so mid(9) leaves the
                // id in either case.
                portal.activate(command.mid(9));
            } else if (command.startsWith(u"impostor "_s) && !portal.shortcutsSession.isEmpty()) {
                // A second connection has its own unique bus name, so the signal differs from the
                // real one only in its sender. Later commands get the same connection back by its
                // name.
                portal.activate(command.mid(9), QDBusConnection::connectToBus(
                                                    QDBusConnection::SessionBus, u"impostor"_s));
            } else if (command == u"close") {
                portal.closeSessions();
            }
        }
    });
    // Printed only once the name is owned, so whoever waits for this line can call the portal
    // right away.
    say(u"ready"_s);
    return QCoreApplication::exec();
}
