// SPDX-License-Identifier: MIT
#include "app/providers/app_settings_notifier.h"

#include "app/core/settings/preferences_store.h"
#include "app/services/transform_engine/language_catalog.h"

#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Keeps the settings record in memory and writes each change through to the preferences store.
// read() fills the record once, at construction; after that the setters work on the record and
// never read the store again. A setter copies the record through changed(), publishes the copy
// with replace() and then starts the write, whose future it returns. Memory is therefore ahead of
// the store, and nothing here rolls the record back when a write fails. Guarded setters answer an
// unchanged value with the finished future from nothingToDo().
QFuture<void> nothingToDo()
{
    return QtFuture::makeReadyFuture();
}

} // namespace

// Not a pure read: when no valid language list is stored, it also writes one.
AppSettings AppSettingsNotifier::read(PreferencesStore& store, const QLocale& locale)
{
    AppSettings s;
    s.autoPasteEnabled = store.value(prefs::autoPasteEnabled);
    s.alwaysCopySelection = store.value(prefs::alwaysCopySelection);
    // The numbers must match the ThemeMode enumerators, because setThemeMode() stores the
    // enumerator's value.
    const qint64 theme = store.value(prefs::themeMode);
    // Values outside 0-2 were never written by us; read them as "system".
    s.themeMode = (theme == 1)   ? ThemeMode::light
                  : (theme == 2) ? ThemeMode::dark
                                 : ThemeMode::system;

    // A missing or invalid list takes the else branch, which replaces it in the store. Repeats in
    // a valid list are dropped in memory only; the stored list keeps them until the next
    // setTranslationLanguages().
    if (store.holdsValid(prefs::translationLanguages)) {
        s.translationLanguages = store.value(prefs::translationLanguages);
        // A code is one transform id: a repeat in a file written elsewhere is read once.
        s.translationLanguages.removeDuplicates();
    } else {
        // Fixed once from the system locale, so a later locale change does not move it.
        const auto code =
            LanguageCatalog::defaultCodeForLocale(QLocale::languageToCode(locale.language()));
        // A locale without a default code gives an empty list, and that is stored as well.
        s.translationLanguages = code ? QStringList{*code} : QStringList{};
        // The returned future is ignored, so construction does not wait for the write.
        store.set(prefs::translationLanguages, s.translationLanguages);
    }

    // The chord is stored as JSON text. If the key is absent, or the text is broken or not an
    // object, the hotkey keeps its default from AppSettings.
    if (const auto text = store.value(prefs::globalHotkey)) {
        const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
        if (document.isObject())
            s.hotkey = KeyChord::fromJson(document.object());
    }
    s.hasCompletedOnboarding = store.value(prefs::hasCompletedOnboarding);
    s.launchAtLoginPromptCount = store.value(prefs::launchAtLoginPromptCount);
    s.launchAtLoginPromptDismissed = store.value(prefs::launchAtLoginPromptDismissed);
    s.paletteSize = {store.value(prefs::paletteWindowWidth),
                     store.value(prefs::paletteWindowHeight)};
    // A missing position is looked up as an empty name, so fromName() decides the fallback for
    // missing and unknown names alike.
    s.palettePosition =
        palette_position::fromName(store.value(prefs::paletteWindowPosition).value_or(QString()));
    s.palettePreviewHeight = store.value(prefs::palettePreviewHeight);
    s.autoUpdateCheckEnabled = store.value(prefs::autoUpdateCheckEnabled);
    s.skippedUpdateVersion = store.value(prefs::skippedUpdateVersion);
    s.vimModeEnabled = store.value(prefs::vimModeEnabled);
    // An absent key means no override; setModelTierOverride() removes the key to get back to that
    // state.
    if (const auto tier = store.value(prefs::modelTierOverride))
        s.modelTierOverride = model_tier::fromValueName(*tier);
    return s;
}

// read() runs while the base class is being initialised, before m_store is set. That is why it is
// static and takes the store as a parameter.
AppSettingsNotifier::AppSettingsNotifier(PreferencesStore& store, const QLocale& locale)
    : ValueHolder(read(store, locale))
    , m_store(store)
{
}

// Edits a copy and leaves value() untouched, so the record changes in one step, at replace(), and
// is never seen half edited.
template <typename Change>
AppSettings AppSettingsNotifier::changed(Change change) const
{
    AppSettings next = value();
    change(next);
    return next;
}

// Has no guard: setting the same value again still replaces the record and writes.
QFuture<void> AppSettingsNotifier::setAutoPaste(bool enabled)
{
    replace(changed([&](AppSettings& s) { s.autoPasteEnabled = enabled; }));
    return m_store.set(prefs::autoPasteEnabled, enabled);
}

QFuture<void> AppSettingsNotifier::setAlwaysCopySelection(bool enabled)
{
    if (enabled == value().alwaysCopySelection)
        return nothingToDo();
    replace(changed([&](AppSettings& s) { s.alwaysCopySelection = enabled; }));
    return m_store.set(prefs::alwaysCopySelection, enabled);
}

QFuture<void> AppSettingsNotifier::setThemeMode(ThemeMode mode)
{
    replace(changed([&](AppSettings& s) { s.themeMode = mode; }));
    return m_store.set(prefs::themeMode, qint64(mode));
}

QFuture<void> AppSettingsNotifier::setTranslationLanguages(const QStringList& codes)
{
    // Each code becomes a "Translate to" transform with the code in its id: a repeat is
    // not stored (two chips, two transforms sharing one id).
    QStringList unique = codes;
    // Keeps the first of each repeat and the order: de, fr, de becomes de, fr. The record and the
    // store both get this cleaned list.
    unique.removeDuplicates();
    replace(changed([&](AppSettings& s) { s.translationLanguages = unique; }));
    return m_store.set(prefs::translationLanguages, unique);
}

QFuture<void> AppSettingsNotifier::setHotkey(const KeyChord& chord)
{
    replace(changed([&](AppSettings& s) { s.hotkey = chord; }));
    // Compact JSON in the form that read() parses back; the two must change together.
    const QString json =
        QString::fromUtf8(QJsonDocument(chord.toJson()).toJson(QJsonDocument::Compact));
    return m_store.set(prefs::globalHotkey, std::optional<QString>(json));
}

QFuture<void> AppSettingsNotifier::resetHotkey()
{
    // Unset in the record and removed from the store, so the next start finds no chord either.
    replace(changed([](AppSettings& s) { s.hotkey.reset(); }));
    return m_store.remove(prefs::globalHotkey);
}

QFuture<void> AppSettingsNotifier::setOnboardingCompleted()
{
    replace(changed([](AppSettings& s) { s.hasCompletedOnboarding = true; }));
    return m_store.set(prefs::hasCompletedOnboarding, true);
}

QFuture<void> AppSettingsNotifier::recordLaunchAtLoginPrompt()
{
    replace(changed([](AppSettings& s) { ++s.launchAtLoginPromptCount; }));
    // Reads the count after replace(), so the new number is stored: from 2, the record becomes 3
    // and 3 is written.
    return m_store.set(prefs::launchAtLoginPromptCount, value().launchAtLoginPromptCount);
}

QFuture<void> AppSettingsNotifier::dismissLaunchAtLoginPrompt()
{
    replace(changed([](AppSettings& s) { s.launchAtLoginPromptDismissed = true; }));
    return m_store.set(prefs::launchAtLoginPromptDismissed, true);
}

QFuture<void> AppSettingsNotifier::setPaletteSize(PaletteSize size)
{
    // Each side is raised to its minimum before the comparison. A palette already at the minimum
    // that is asked to shrink further therefore compares equal and writes nothing.
    size.width = std::max(size.width, kMinimumPaletteSize.width);
    size.height = std::max(size.height, kMinimumPaletteSize.height);
    if (size == value().paletteSize)
        return nothingToDo();
    replace(changed([&](AppSettings& s) { s.paletteSize = size; }));
    // Writes complete in order, so the second completion covers both.
    m_store.set(prefs::paletteWindowWidth, size.width);
    return m_store.set(prefs::paletteWindowHeight, size.height);
}

QFuture<void> AppSettingsNotifier::setPalettePosition(PalettePosition position)
{
    if (position == value().palettePosition)
        return nothingToDo();
    replace(changed([&](AppSettings& s) { s.palettePosition = position; }));
    // Stored by name, which read() turns back with fromName().
    return m_store.set(prefs::paletteWindowPosition,
                       std::optional<QString>(palette_position::valueName(position)));
}

QFuture<void> AppSettingsNotifier::setPalettePreviewHeight(double height)
{
    // An exact comparison of doubles: even a tiny difference counts as a change and is written.
    if (height == value().palettePreviewHeight)
        return nothingToDo();
    replace(changed([&](AppSettings& s) { s.palettePreviewHeight = height; }));
    return m_store.set(prefs::palettePreviewHeight, height);
}

QFuture<void> AppSettingsNotifier::setAutoUpdateCheckEnabled(bool enabled)
{
    if (enabled == value().autoUpdateCheckEnabled)
        return nothingToDo();
    replace(changed([&](AppSettings& s) { s.autoUpdateCheckEnabled = enabled; }));
    return m_store.set(prefs::autoUpdateCheckEnabled, enabled);
}

QFuture<void> AppSettingsNotifier::skipUpdateVersion(const QString& version)
{
    // Only one version is remembered, so skipping another replaces the earlier one.
    if (value().skippedUpdateVersion == version)
        return nothingToDo();
    replace(changed([&](AppSettings& s) { s.skippedUpdateVersion = version; }));
    return m_store.set(prefs::skippedUpdateVersion, std::optional<QString>(version));
}

QFuture<void> AppSettingsNotifier::setVimModeEnabled(bool enabled)
{
    if (enabled == value().vimModeEnabled)
        return nothingToDo();
    replace(changed([&](AppSettings& s) { s.vimModeEnabled = enabled; }));
    return m_store.set(prefs::vimModeEnabled, enabled);
}

QFuture<void> AppSettingsNotifier::setModelTierOverride(std::optional<ModelTier> tier)
{
    if (tier == value().modelTierOverride)
        return nothingToDo();
    replace(changed([&](AppSettings& s) { s.modelTierOverride = tier; }));
    // No tier means removing the key. This test must stay ahead of the write below, which
    // dereferences the optional.
    if (!tier)
        return m_store.remove(prefs::modelTierOverride);
    return m_store.set(prefs::modelTierOverride,
                       std::optional<QString>(model_tier::valueName(*tier)));
}
