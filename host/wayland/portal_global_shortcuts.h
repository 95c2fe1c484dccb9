// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/global_hotkey_facility.h"
#include "host/wayland/portal_request.h"
#include "host/wayland/xdg_shortcut_names.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <memory>
#include <optional>

// Global hotkeys through the desktop portal's GlobalShortcuts interface (KDE Plasma 5.27
// and later, GNOME 48 and later, Hyprland): one session holds the palette's chord and every
// transform chord with its description. The desktop owns the final triggers (the user may
// change them in its settings), so a registration is the wish; the whole set is bound
// again, once, shortly after it changes. Where no portal offers it, registration fails
// with what to do instead: bind `Quellor_Text trigger` in the desktop's settings.
//
// The set also goes with the session's creation: Plasma 5.27 binds only what comes there
// (its BindShortcuts binds nothing and opens System Settings instead). A portal that answers
// the creation with the shortcuts it bound is taken at its word and asked nothing more; a
// changed set then goes in a new session. Every other portal gets BindShortcuts.
class PortalGlobalShortcuts final : public QObject, public GlobalHotkeyFacility {
    Q_OBJECT

public:
    // Changes within this long are bound together.
    static constexpr int kBindDelayMs = 50;

    explicit PortalGlobalShortcuts(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   QObject* parent = nullptr);
    ~PortalGlobalShortcuts() override;

    // The session bus has a portal with the interface (checked at start and when the
    // portal comes back).
    bool isAvailable() const { return m_available; }

    using GlobalHotkeyFacility::registerHotkey;
    QFuture<void> registerHotkey(const KeyChord& chord, std::function<void()> onPressed) override;
    QFuture<void> registerHotkey(const KeyChord& chord, const HotkeyPurpose& purpose,
                                 std::function<void()> onPressed) override;
    QFuture<void> unregisterHotkey(const KeyChord& chord) override;
    // The desktop assigns the triggers, so any chord counts as free where the portal runs.
    QFuture<void> probeHotkey(const KeyChord& chord) override;
    void setOutcomeHandler(OutcomeHandler handler) override { m_outcomes = std::move(handler); }
    QFuture<void> settled() override;

    // The session token, which KDE also names the shortcuts' group after in its settings.
    static constexpr char kSessionToken[] = "quellor_text_hotkeys";

    // What the desktop bound at the last answer: id to its trigger in words.
    const QMap<QString, QString>& boundTriggers() const { return m_boundTriggers; }

    // How preferred triggers are written for this desktop, and the keymap in use (empty:
    // XKB's default layout) to write them with.
    void setTriggerForm(xdg_shortcuts::ShiftedKeys shiftedKeys,
                        std::function<QByteArray()> keymap = {});
    // The preferred trigger sent for the chord.
    QString preferredTrigger(const KeyChord& chord) const;

signals:
    // A bind finished: true when the desktop accepted the set.
    void bound(bool accepted);

private slots:
    // Activated(o session, s id, t timestamp, a{sv} options).
    void onActivated(const QDBusMessage& signal);
    void onSessionClosed(const QVariantMap& details);

private:
    struct Shortcut {
        KeyChord chord;
        HotkeyPurpose purpose;
        std::function<void()> onPressed;
    };

    void probe();
    QFuture<void> unavailable() const;
    void scheduleBind();
    // Takes the next step: a session first, then the set, once whatever is under way ended.
    void bindNow();
    void createSession();
    void bindOnSession();
    void bindAnswered(const QList<Shortcut>& sent, const portal::Response& response);
    // Tells what became of each shortcut sent from the desktop's list of bound ones (id to
    // trigger_description; none when it gave no list) and, where asked, the keys kglobalaccel
    // says each holds.
    void takeBoundList(const QList<Shortcut>& sent, const std::optional<QVariantMap>& listed,
                       const std::optional<QMap<QString, QString>>& held = std::nullopt);
    // Asks kglobalaccel, where it runs, for the keys our shortcuts hold, then takes the list.
    void checkKeysHeld(const QList<Shortcut>& sent, const QVariantMap& listed, quint64 generation);
    QVariant shortcutList(const QList<Shortcut>& shortcuts) const;
    // Tells the hotkey service what became of each chord sent that is still wanted as sent.
    // keyless: ids the desktop listed with no key; taken: ids whose key another holds.
    void report(const QList<Shortcut>& sent, const QStringList& boundIds, const QString& why,
                const QStringList& keyless = {}, const QStringList& taken = {});
    void refuseAll(const QList<Shortcut>& sent, const QString& why);
    void closeSession();
    void forgetSession(const QString& why);
    void finishSettledIfIdle();

    QDBusConnection m_bus;
    bool m_available = false;
    // The portal's unique name, which its signals come from.
    QString m_portalOwner;
    QList<Shortcut> m_shortcuts;
    QString m_session;
    // Steps under way; a change meanwhile waits for them (m_dirty) rather than racing.
    bool m_creating = false;
    bool m_binding = false;
    bool m_dirty = false;
    // Answers to requests made before the portal went away or a session was dropped are
    // stale: each request remembers the generation it was made in.
    quint64 m_generation = 0;
    // A portal that takes a second bind on a session badly gets a fresh session, once.
    bool m_retriedWithNewSession = false;
    // The portal bound the set at the session's creation (Plasma 5.27): a change needs a
    // new session, not BindShortcuts.
    bool m_bindsAtCreation = false;
    xdg_shortcuts::ShiftedKeys m_shiftedKeys = xdg_shortcuts::ShiftedKeys::asPressed;
    std::function<QByteArray()> m_keymap;
    QTimer m_bindTimer;
    QMap<QString, QString> m_boundTriggers;
    OutcomeHandler m_outcomes;
    QList<std::shared_ptr<QPromise<void>>> m_settledWaiters;
};
