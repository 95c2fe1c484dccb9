// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/key_chord.h"
#include "app/core/records/transform_hotkey.h"
#include "app/services/platform/chord_label.h"
#include "app/services/platform/global_hotkey_facility.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>

#include <functional>
#include <optional>

class GlobalHotkeyFacility;

// Registers the global chord and the transform chords with the desktop and reports their
// presses. Operations run one at a time, in call order, because each re-registration
// starts by removing what is registered.
class HotkeyService : public QObject {
    Q_OBJECT

public:
    // Control+Shift+Comma.
    static KeyChord defaultHotKey();
    // What the global chord is for, and a transform chord's id and description.
    static HotkeyPurpose globalPurpose();
    static HotkeyPurpose transformPurpose(const QString& transformId, const QString& name);
    // The transform names used in descriptions; without it, the ids are.
    using TransformNames = std::function<QString(const QString& transformId)>;
    void setTransformNames(TransformNames names) { m_transformNames = std::move(names); }

    HotkeyService(GlobalHotkeyFacility& facility, std::function<void()> onHotkey,
                  std::function<void(const QString& transformId)> onTransformHotkey,
                  QObject* parent = nullptr);
    ~HotkeyService() override;

    // The global chord (none: the default); answers whether it is now registered. A
    // desktop that answers later may still refuse it; settled() waits for that.
    QFuture<bool> registerHotkey(const std::optional<KeyChord>& chord);
    QFuture<void> unregisterHotkey();
    // Replaces every transform chord; a chord that cannot be grabbed is logged and skipped.
    QFuture<void> registerTransformHotkeys(const QList<TransformHotkey>& hotkeys);
    QFuture<void> unregisterTransformHotkeys();
    // After every earlier operation: whether the chord could be registered, failing with a
    // HotkeyRegistrationError as the registration would (another program holds it).
    QFuture<void> probe(const KeyChord& chord);
    QFuture<void> dispose();
    // After every earlier operation, once the desktop has answered each registration: the
    // registered chords are then the ones it bound.
    QFuture<void> settled();

    const std::optional<KeyChord>& registeredHotkey() const { return m_registeredHotkey; }
    // Where the desktop answers after the calls (the shortcut portal): what it said of each
    // chord still registered or refused, in registration order by purpose id.
    QList<HotkeyOutcome> desktopAnswers() const { return m_answers.values(); }
    const QMap<QString, KeyChord>& registeredTransformHotkeys() const
    {
        return m_registeredTransformHotkeys;
    }

signals:
    // desktopAnswers() changed.
    void desktopAnswersChanged();

private:
    template <typename T>
    QFuture<T> serialized(std::function<QFuture<T>()> action);

    QFuture<void> removeGlobal();
    QFuture<void> removeTransforms();
    QFuture<void> addTransforms(QList<TransformHotkey> remaining);
    void takeOutcome(const HotkeyOutcome& outcome);

    GlobalHotkeyFacility& m_facility;
    std::function<void()> m_onHotkey;
    std::function<void(const QString&)> m_onTransformHotkey;
    TransformNames m_transformNames;
    std::optional<KeyChord> m_registeredHotkey;
    QMap<QString, KeyChord> m_registeredTransformHotkeys;
    QMap<QString, HotkeyOutcome> m_answers;
    QFuture<void> m_pending;
};

// Whether two chords are the same keys: modifiers as sets (without "fn", which Linux never
// sees), keys by their physical key when one is known.
bool hotKeyChordEquals(const KeyChord& a, const KeyChord& b);
