// SPDX-License-Identifier: MIT
#include "app/services/platform/hotkey_service.h"

#include "app/core/exception_text.h"
#include "app/core/records/hid_usage_table.h"
#include "app/core/records/logical_key_table.h"
#include "app/services/platform/global_hotkey_facility.h"

#include <QDebug>
#include <QPromise>

#include <memory>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

// Keeps the desktop's grabs in step with the chords the program wants, and compares chords by the
// keys they stand for. Public operations pass through serialized(), which chains each one behind
// m_pending, so a removal and the registrations after it are not interleaved with another
// caller's. The helpers removeGlobal(), removeTransforms() and addTransforms() do not queue
// themselves and must run inside such an operation. What is registered is recorded when the
// facility's future succeeds, and takeOutcome() may correct it later, outside the queue, when the
// desktop answers late.
std::variant<std::monostate, std::uint32_t, QString> canonicalKey(const KeyChord& chord)
{
    if (chord.key.kind == KeyboardKey::Kind::physical) {
        if (hid_usage::isKnown(chord.key.code))
            return chord.key.code;
        return std::monostate{};
    }
    if (const auto usage = logical_keys::physicalUsage(chord.key.code))
        return *usage;
    if (chord.key.isKnown())
        return u"logical:"_s + QString::number(chord.key.code);
    return std::monostate{};
}

} // namespace

KeyChord HotkeyService::defaultHotKey()
{
    KeyChord chord = KeyChord::create(KeyboardKey::logical(Qt::Key_Comma),
                                      QStringList{u"control"_s, u"shift"_s});
    return chord;
}

HotkeyPurpose HotkeyService::globalPurpose()
{
    return {u"palette"_s, u"Open the Quellor Text palette on the selected text"_s};
}

// The "transform:" prefix is how takeOutcome() and removeTransforms() recognise transform entries,
// so it must stay distinct from the global id "palette".
HotkeyPurpose HotkeyService::transformPurpose(const QString& transformId, const QString& name)
{
    return {u"transform:"_s + transformId, u"Quellor Text: "_s + name};
}

// The facility is held by reference and is called again in the destructor, so it must outlive this
// object. m_pending starts out finished, which gives the first operation something to chain on.
HotkeyService::HotkeyService(GlobalHotkeyFacility& facility, std::function<void()> onHotkey,
                             std::function<void(const QString&)> onTransformHotkey, QObject* parent)
    : QObject(parent)
    , m_facility(facility)
    , m_onHotkey(std::move(onHotkey))
    , m_onTransformHotkey(std::move(onTransformHotkey))
    , m_pending(QtFuture::makeReadyFuture())
{
    m_facility.setOutcomeHandler([this](const HotkeyOutcome& outcome) { takeOutcome(outcome); });
}

HotkeyService::~HotkeyService()
{
    // The handler captures this, so it has to be cleared before the object goes away.
    m_facility.setOutcomeHandler({});
}

void HotkeyService::takeOutcome(const HotkeyOutcome& outcome)
{
    // Empty arguments yield just the prefix "transform:", which keeps its spelling in one place.
    const QString transformPrefix = transformPurpose(QString(), QString()).id;
    m_answers.insert(outcome.purposeId, outcome);
    emit desktopAnswersChanged();
    if (outcome.purposeId == globalPurpose().id) {
        if (outcome.bound) {
            // The chord the desktop reports replaces the recorded one, so a later removal releases
            // what was really bound.
            m_registeredHotkey = outcome.chord;
        } else if (m_registeredHotkey) {
            qWarning().noquote() << u"Failed to register hotkey "_s +
                                        describeChord(*m_registeredHotkey) + u": "_s + outcome.why;
            // Forgetting a refused chord keeps removeGlobal() from releasing something the desktop
            // never bound. A refusal with nothing recorded is kept in m_answers but not logged
            // here.
            m_registeredHotkey.reset();
        }
    } else if (outcome.purposeId.startsWith(transformPrefix)) {
        // Cuts the prefix off again: "transform:case.upper" gives the map key "case.upper".
        const QString id = outcome.purposeId.mid(transformPrefix.size());
        if (outcome.bound) {
            m_registeredTransformHotkeys.insert(id, outcome.chord);
        } else if (m_registeredTransformHotkeys.contains(id)) {
            qWarning().noquote() << u"Failed to register transform hotkey "_s +
                                        describeChord(m_registeredTransformHotkeys.value(id)) +
                                        u" for "_s + id + u": "_s + outcome.why;
            m_registeredTransformHotkeys.remove(id);
        }
    }
}

template <typename T>
QFuture<T> HotkeyService::serialized(std::function<QFuture<T>()> action)
{
    // Two promises with separate jobs: result carries the value or error to the caller, while done
    // only tells the queue that the operation is over and never holds an error.
    auto result = std::make_shared<QPromise<T>>();
    auto done = std::make_shared<QPromise<void>>();
    result->start();
    done->start();
    QFuture<T> future = result->future();
    QFuture<void> previous = m_pending;
    // The tail moves before the action runs, so a second call made meanwhile chains behind this
    // one. With calls A and B, B waits for A's done, even if A failed.
    m_pending = done->future();
    auto run = [this, action, result, done] {
        QFuture<T> outcome;
        try {
            outcome = action();
        } catch (...) {
            // An action that throws before returning a future is treated like one whose future
            // fails. Otherwise done would not finish normally and the operations behind it would
            // not run.
            outcome = QtFuture::makeExceptionalFuture<T>(std::current_exception());
        }
        // The parameter pack lets one lambda serve both cases: with no argument the fold adds no
        // result, with one it adds that value.
        auto succeed = [result, done](auto... value) {
            (result->addResult(value), ...);
            result->finish();
            done->finish();
        };
        if constexpr (std::is_void_v<T>) {
            outcome.then(this, [succeed] { succeed(); }).onFailed(this, [result, done] {
                result->setException(std::current_exception());
                result->finish();
                done->finish();
            });
        } else {
            outcome.then(this, [succeed](T value) { succeed(value); })
                .onFailed(this, [result, done] {
                    result->setException(std::current_exception());
                    result->finish();
                    done->finish();
                });
        }
    };
    // The previous operation never fails (its errors went to its own caller).
    previous.then(this, run);
    return future;
}

QFuture<void> HotkeyService::removeGlobal()
{
    // The stored answer is dropped even when no chord is recorded, because a refused chord leaves
    // an answer behind without a registration.
    if (m_answers.remove(globalPurpose().id) > 0)
        emit desktopAnswersChanged();
    if (!m_registeredHotkey)
        return QtFuture::makeReadyFuture();
    const KeyChord chord = *m_registeredHotkey;
    // Cleared before the release completes, so the chord already counts as gone while the facility
    // works. The copy above keeps it available for the call.
    m_registeredHotkey.reset();
    return m_facility.unregisterHotkey(chord);
}

QFuture<bool> HotkeyService::registerHotkey(const std::optional<KeyChord>& chord)
{
    return serialized<bool>([this, chord] {
        // The default is resolved here, so the registration, the record and the log line all use
        // the same concrete chord.
        const KeyChord wanted = chord.value_or(defaultHotKey());
        return removeGlobal()
            .then(this,
                  [this, wanted] {
                      return m_facility.registerHotkey(wanted, globalPurpose(), [this] {
                          if (m_onHotkey)
                              m_onHotkey();
                      });
                  })
            .unwrap()
            .then(this,
                  [this, wanted] {
                      // Reached only when both the removal and the registration succeeded. After a
                      // failure the record stays empty, as removeGlobal() left it.
                      m_registeredHotkey = wanted;
                      return true;
                  })
            .onFailed(this, [wanted](const HotkeyRegistrationError& error) {
                // Only a HotkeyRegistrationError becomes false; any other exception travels on to
                // the caller through the returned future.
                qWarning().noquote() << u"Failed to register hotkey "_s + describeChord(wanted) +
                                            u": "_s + error.message();
                return false;
            });
    });
}

QFuture<void> HotkeyService::unregisterHotkey()
{
    return serialized<void>([this] { return removeGlobal(); });
}

QFuture<void> HotkeyService::removeTransforms()
{
    const QString transformPrefix = transformPurpose(QString(), QString()).id;
    if (m_answers.removeIf([&transformPrefix](const auto& answer) {
            return answer.key().startsWith(transformPrefix);
        }) > 0) {
        emit desktopAnswersChanged();
    }
    if (m_registeredTransformHotkeys.isEmpty())
        return QtFuture::makeReadyFuture();
    const auto first = m_registeredTransformHotkeys.constBegin();
    const KeyChord chord = first.value();
    // The chord is copied first because erasing invalidates the iterator. Each round takes one
    // entry out before recursing, so the recursion ends when the map is empty.
    m_registeredTransformHotkeys.erase(first);
    return m_facility.unregisterHotkey(chord)
        .then(this, [this] { return removeTransforms(); })
        .unwrap();
}

QFuture<void> HotkeyService::addTransforms(QList<TransformHotkey> remaining)
{
    if (remaining.isEmpty())
        return QtFuture::makeReadyFuture();
    // Takes one chord per round and passes the shorter list on, so registrations reach the
    // facility one after another in list order.
    const TransformHotkey next = remaining.takeFirst();
    const QString id = next.transformId;
    // Without a name lookup, or when it returns an empty name, the description falls back to the
    // id.
    const QString name = m_transformNames ? m_transformNames(id) : id;
    return m_facility
        .registerHotkey(next.hotKey, transformPurpose(id, name.isEmpty() ? id : name),
                        [this, id] {
                            if (m_onTransformHotkey)
                                m_onTransformHotkey(id);
                        })
        .then(this,
              [this, next] { m_registeredTransformHotkeys.insert(next.transformId, next.hotKey); })
        .onFailed(this,
                  [next] {
                      // Handling the failure here turns the chain back into a successful one, so
                      // the next round still runs and one refused chord does not stop the rest.
                      qWarning().noquote() << u"Failed to register transform hotkey "_s +
                                                  describeChord(next.hotKey) + u" for "_s +
                                                  next.transformId + u": "_s +
                                                  exceptionText(std::current_exception());
                  })
        .then(this, [this, remaining] { return addTransforms(remaining); })
        .unwrap();
}

QFuture<void> HotkeyService::registerTransformHotkeys(const QList<TransformHotkey>& hotkeys)
{
    return serialized<void>([this, hotkeys] {
        // The new chords are added only after the old ones are released, so a chord that moves
        // from one transform to another is free by then.
        return removeTransforms()
            .then(this, [this, hotkeys] { return addTransforms(hotkeys); })
            .unwrap();
    });
}

QFuture<void> HotkeyService::unregisterTransformHotkeys()
{
    return serialized<void>([this] { return removeTransforms(); });
}

QFuture<void> HotkeyService::probe(const KeyChord& chord)
{
    return serialized<void>([this, chord] { return m_facility.probeHotkey(chord); });
}

QFuture<void> HotkeyService::dispose()
{
    return serialized<void>([this] {
        return removeGlobal().then(this, [this] { return removeTransforms(); }).unwrap();
    });
}

// Chains on m_pending as it stands at the call without replacing it, so operations queued
// afterwards are not held up.
QFuture<void> HotkeyService::settled()
{
    // Not queued itself: a desktop that asks the user may answer late, and the operations
    // behind it need not wait for that.
    return m_pending.then(this, [this] { return m_facility.settled(); }).unwrap();
}

bool hotKeyChordEquals(const KeyChord& a, const KeyChord& b)
{
    if (chord_label::effectiveModifiers(a) != chord_label::effectiveModifiers(b))
        return false;
    const auto keyA = canonicalKey(a);
    // Two empty variants would compare equal, so an unknown key is ruled out first: it matches
    // nothing, not even itself.
    if (std::holds_alternative<std::monostate>(keyA))
        return false;
    return keyA == canonicalKey(b);
}
