// SPDX-License-Identifier: MIT
#include "app/providers/state_container.h"

#include "app/core/database/app_database.h"
#include "app/core/settings/preferences_store.h"
#include "app/providers/ai_transform_path.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/custom_presets_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/ordered_set_notifier.h"
#include "app/providers/palette_hand_over.h"
#include "app/providers/recent_history_notifier.h"
#include "app/providers/settings_update_preferences.h"
#include "app/providers/simple_holders.h"
#include "app/providers/system_status_notifiers.h"
#include "app/providers/transform_hotkeys_notifier.h"
#include "app/providers/transform_list_holders.h"
#include "app/services/platform/accessibility_service.h"
#include "app/services/platform/clipboard_manager.h"
#include "app/services/platform/desktop_facilities.h"
#include "app/services/platform/startup_service.h"
#include "app/services/platform/window_service.h"
#include "app/services/transform_engine/transform_executor.h"
#include "app/services/transform_engine/transform_registry.h"
#include "app_version.h"
#include "halvark_core/ai/agent/ai_agent.h"
#include "halvark_core/ai/discovery/model_discovery_service.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/ai/pricing/pricing_catalog_source.h"
#include "halvark_core/api_keys/secret_service_key_store.h"
#include "halvark_core/usage/database_usage_recorder.h"
#include "halvark_updates/update_scheduler.h"
#include "halvark_updates/update_service.h"

namespace {

// Builds the application's services and state holders on first request and wires them together.
// Most accessors hand a member slot and a maker to once(), and the makers call other accessors, so
// asking for one object first builds what it depends on. The preferences store, the pricing
// catalogue with its source and the desktop facilities are not built here: they come in through
// the override methods, and their accessors throw StateError until then. Overrides therefore
// belong at start-up, before the first accessor that uses them.
template <typename T, typename Make>
T& once(std::unique_ptr<T>& slot, Make make)
{
    // The slot is filled only once make() has returned, so a maker that throws leaves it empty and
    // the next call tries again. A maker that led back to its own slot would recurse without end,
    // so the dependencies must not form a circle.
    if (!slot)
        slot = make();
    return *slot;
}

} // namespace

StateContainer::StateContainer(QObject* parent)
    : QObject(parent)
{
}

// Runs still being read to their end go first: they use the recorder and the catalogue.
// Members then go in reverse declaration order: each holder before what it depends on.
StateContainer::~StateContainer()
{
    // This has to happen in the destructor's body: QObject deletes remaining children in its own
    // destructor, which runs after the members are gone. Only agents parented directly to the
    // container are found.
    qDeleteAll(findChildren<AiAgent*>(Qt::FindDirectChildrenOnly));
}

// The container does not own the store. It must outlive the container, because the holders keep
// references to it.
void StateContainer::overridePreferencesStore(PreferencesStore* store)
{
    m_store = store;
}

void StateContainer::overrideUpdateConfig(UpdateConfig config)
{
    m_updateConfig = std::move(config);
}

// Read when databaseProvider() builds the database; a call after that does not move it.
void StateContainer::overrideDatabaseDirectory(const QString& directory)
{
    m_databaseDirectory = directory;
}

// Read when appSettingsProvider() builds its notifier, so set it before that.
void StateContainer::overrideLocale(const QLocale& locale)
{
    m_locale = locale;
}

void StateContainer::overridePricingCatalog(PricingCatalog* catalog)
{
    m_pricingCatalog = catalog;
}

void StateContainer::overridePricingCatalogSource(PricingCatalogSource* source)
{
    m_pricingSource = source;
}

// Takes ownership and fills the same slot that apiKeyStoreProvider() would fill, so the default
// store is then not built. Call it before a reference has been handed out: the assignment destroys
// a store that was already there.
void StateContainer::overrideApiKeyStore(std::unique_ptr<ApiKeyStore> store)
{
    m_apiKeyStore = std::move(store);
}

void StateContainer::overrideDesktopFacilities(const DesktopFacilities* facilities)
{
    m_desktop = facilities;
}

PreferencesStore& StateContainer::preferencesStoreProvider()
{
    // The store must be loaded by now: the preset, model configuration, pinned and expanded group
    // holders read their values from it in their constructors.
    if (!m_store) {
        throw StateError("preferencesStoreProvider must be overridden at start-up with the "
                         "preloaded PreferencesStore");
    }
    return *m_store;
}

AppSettingsNotifier& StateContainer::appSettingsProvider()
{
    return once(m_appSettings, [this] {
        return std::make_unique<AppSettingsNotifier>(preferencesStoreProvider(), m_locale);
    });
}

CustomPresetsNotifier& StateContainer::customPresetsProvider()
{
    return once(m_customPresets, [this] {
        return std::make_unique<CustomPresetsNotifier>(preferencesStoreProvider());
    });
}

TransformHotkeysNotifier& StateContainer::transformHotkeysProvider()
{
    return once(m_transformHotkeys, [this] {
        return std::make_unique<TransformHotkeysNotifier>(preferencesStoreProvider());
    });
}

PinnedTransformsNotifier& StateContainer::pinnedTransformsProvider()
{
    return once(m_pinned, [this] {
        return std::make_unique<PinnedTransformsNotifier>(preferencesStoreProvider());
    });
}

ExpandedGroupsNotifier& StateContainer::expandedGroupsProvider()
{
    return once(m_expanded, [this] {
        return std::make_unique<ExpandedGroupsNotifier>(preferencesStoreProvider());
    });
}

ThemeSettingsNotifier& StateContainer::themeSettingsProvider()
{
    // Needs nothing from the container, so this holder can be had before the preferences store is
    // set. The same goes for the other makers that capture nothing.
    return once(m_theme, [] { return std::make_unique<ThemeSettingsNotifier>(); });
}

AppModeNotifier& StateContainer::appModeProvider()
{
    return once(m_appMode, [] { return std::make_unique<AppModeNotifier>(); });
}

const TransformRegistry& StateContainer::transformRegistryProvider()
{
    return once(m_registry, [] { return std::make_unique<TransformRegistry>(); });
}

TransformExecutor& StateContainer::transformExecutorProvider()
{
    return once(m_executor, [this] {
        // The executor gets only a plain pointer, so the path is kept in a member of its own and
        // built first. The path receives the whole container, not single services.
        m_aiPath = std::make_unique<AiTransformPath>(*this);
        return std::make_unique<TransformExecutor>(m_aiPath.get());
    });
}

AllTransformsHolder& StateContainer::allTransformsProvider()
{
    // First stage of the transform lists: registry, custom presets and settings feed this holder,
    // filteredTransformsProvider() narrows it with the search query, and
    // paletteTransformsProvider() adds the pinned transforms. Asking for the last one builds the
    // whole chain.
    return once(m_allTransforms, [this] {
        return std::make_unique<AllTransformsHolder>(
            transformRegistryProvider(), customPresetsProvider(), appSettingsProvider());
    });
}

SearchQueryNotifier& StateContainer::searchQueryProvider()
{
    return once(m_searchQuery, [] { return std::make_unique<SearchQueryNotifier>(); });
}

FilteredTransformsHolder& StateContainer::filteredTransformsProvider()
{
    return once(m_filtered, [this] {
        return std::make_unique<FilteredTransformsHolder>(allTransformsProvider(),
                                                          searchQueryProvider());
    });
}

PaletteTransformsHolder& StateContainer::paletteTransformsProvider()
{
    return once(m_palette, [this] {
        return std::make_unique<PaletteTransformsHolder>(
            filteredTransformsProvider(), searchQueryProvider(), pinnedTransformsProvider());
    });
}

SelectedTransformIdNotifier& StateContainer::selectedTransformIdProvider()
{
    return once(m_selectedId, [] { return std::make_unique<SelectedTransformIdNotifier>(); });
}

AppDatabase& StateContainer::databaseProvider()
{
    return once(m_database, [this] {
        // The argument of value_or() is evaluated in any case, so defaultDirectory() is called
        // even when a directory was set.
        return std::make_unique<AppDatabase>(
            m_databaseDirectory.value_or(AppDatabase::defaultDirectory()));
    });
}

HistoryDao& StateContainer::historyDaoProvider()
{
    // The database hands this object out, so there is no slot for it here; the first call builds
    // the database.
    return databaseProvider().history();
}

RecentHistoryNotifier& StateContainer::recentHistoryProvider()
{
    // The holder starts its first read in its constructor, so this call builds the database and
    // queries it at once.
    return once(m_recentHistory,
                [this] { return std::make_unique<RecentHistoryNotifier>(historyDaoProvider()); });
}

ModelConfigNotifier& StateContainer::modelConfigProvider()
{
    return once(m_modelConfig, [this] {
        return std::make_unique<ModelConfigNotifier>(preferencesStoreProvider());
    });
}

ApiKeyStore& StateContainer::apiKeyStoreProvider()
{
    return once(m_apiKeyStore, [] { return std::make_unique<SecretServiceKeyStore>(); });
}

UsageRecorder& StateContainer::usageRecorderProvider()
{
    // Shares the one database with the history, so recording usage does not build a second.
    return once(m_usageRecorder, [this]() -> std::unique_ptr<UsageRecorder> {
        return std::make_unique<DatabaseUsageRecorder>(databaseProvider().usage());
    });
}

PricingCatalog& StateContainer::pricingCatalogProvider()
{
    // Kept as a plain pointer that the caller owns; the catalogue must outlive whatever took a
    // reference from here.
    if (!m_pricingCatalog) {
        throw StateError("pricingCatalogProvider must be overridden in main() with the "
                         "bundle-loaded PricingCatalog instance.");
    }
    return *m_pricingCatalog;
}

PricingCatalogSource& StateContainer::pricingCatalogSourceProvider()
{
    if (!m_pricingSource) {
        throw StateError("pricingCatalogSourceProvider must be overridden in main() with the "
                         "PricingCatalogSource wired to the shared catalog.");
    }
    return *m_pricingSource;
}

ModelDiscoveryService& StateContainer::modelDiscoveryServiceProvider()
{
    return once(m_discovery, [] { return std::make_unique<ModelDiscoveryService>(); });
}

CapturedTextNotifier& StateContainer::capturedTextProvider()
{
    return once(m_capturedText, [] { return std::make_unique<CapturedTextNotifier>(); });
}

HotkeyRecordingNotifier& StateContainer::hotkeyRecordingActiveProvider()
{
    return once(m_hotkeyRecording, [] { return std::make_unique<HotkeyRecordingNotifier>(); });
}

HotkeyAnswersNotifier& StateContainer::hotkeyAnswersProvider()
{
    return once(m_hotkeyAnswers, [] { return std::make_unique<HotkeyAnswersNotifier>(); });
}

PaletteShowRequestNotifier& StateContainer::paletteShowRequestProvider()
{
    return once(m_paletteShow, [] { return std::make_unique<PaletteShowRequestNotifier>(); });
}

PaletteExpandRequestNotifier& StateContainer::paletteExpandRequestProvider()
{
    return once(m_paletteExpand, [] { return std::make_unique<PaletteExpandRequestNotifier>(); });
}

PaletteHandOverNotifier& StateContainer::paletteHandOverProvider()
{
    // When the container destroys this holder, a hand-over still pending is dropped and its stream
    // cancelled.
    return once(m_paletteHandOver, [] { return std::make_unique<PaletteHandOverNotifier>(); });
}

PaletteRunRequestNotifier& StateContainer::paletteRunRequestProvider()
{
    // The sequence number makes repeated requests differ: the same transform asked for twice gives
    // 1 and then 2, so the two values do not compare equal.
    return once(m_paletteRun, [] { return std::make_unique<PaletteRunRequestNotifier>(); });
}

const DesktopFacilities& StateContainer::desktopFacilitiesProvider()
{
    if (!m_desktop) {
        throw StateError("desktopFacilitiesProvider must be overridden at start-up with the "
                         "host's channels and facilities");
    }
    return *m_desktop;
}

ClipboardManager& StateContainer::clipboardManagerProvider()
{
    return once(m_clipboard, [this] {
        const DesktopFacilities& desktop = desktopFacilitiesProvider();
        auto manager =
            std::make_unique<ClipboardManager>(*desktop.keystrokes, desktop.clipboardSequence,
                                               desktop.clipboard, desktop.primarySelection);
        manager->setNotifications(desktop.notifications);
        AppSettingsNotifier& settings = appSettingsProvider();
        // The plain pointer stays valid after the manager is returned, because moving the
        // unique_ptr does not move the object it points to.
        const auto follow = [&settings, target = manager.get()] {
            target->setAlwaysCopyChord(settings.value().alwaysCopySelection);
        };
        // changed() reports only later changes, so the present setting is applied once by hand.
        follow();
        // The manager is the context object, so the connection ends with it and the lambda cannot
        // run on a destroyed target.
        connect(&settings, &StateHolder::changed, manager.get(), follow);
        return manager;
    });
}

WindowService& StateContainer::windowServiceProvider()
{
    return once(m_window, [this] {
        const DesktopFacilities& desktop = desktopFacilitiesProvider();
        // The window, the screens and the app channel are all dereferenced, so they must be set in
        // the facilities before the first call.
        return std::make_unique<WindowService>(*desktop.window, *desktop.screens,
                                               *desktop.channels.app);
    });
}

AccessibilityService& StateContainer::accessibilityServiceProvider()
{
    return once(m_accessibility, [this] {
        return std::make_unique<AccessibilityService>(
            *desktopFacilitiesProvider().channels.accessibility);
    });
}

AccessibilityStatusNotifier& StateContainer::accessibilityStatusProvider()
{
    // The status holder sits on the service, which in turn needs its channel from the facilities,
    // so this throws as well while no facilities are set. The two startup holders further down are
    // layered the same way on the startup service.
    return once(m_accessibilityStatus, [this] {
        return std::make_unique<AccessibilityStatusNotifier>(accessibilityServiceProvider());
    });
}

StartupService& StateContainer::startupServiceProvider()
{
    return once(m_startup, [this] {
        return std::make_unique<StartupService>(*desktopFacilitiesProvider().channels.startup);
    });
}

StartupEnabledNotifier& StateContainer::startupEnabledProvider()
{
    return once(m_startupEnabled, [this] {
        return std::make_unique<StartupEnabledNotifier>(startupServiceProvider());
    });
}

StartupSupportedHolder& StateContainer::startupSupportedProvider()
{
    return once(m_startupSupported, [this] {
        return std::make_unique<StartupSupportedHolder>(startupServiceProvider());
    });
}

const UpdateConfig& StateContainer::updateConfigProvider()
{
    // An override set earlier is kept. Otherwise the configuration is built from the compiled-in
    // version on the first call, and later calls return that same object.
    if (!m_updateConfig)
        m_updateConfig = buildQuellorUpdateConfig(QStringLiteral(QUELLOR_TEXT_VERSION));
    return *m_updateConfig;
}

UpdateService& StateContainer::updateServiceProvider()
{
    return once(m_updateService,
                [this] { return std::make_unique<UpdateService>(updateConfigProvider()); });
}

UpdateScheduler& StateContainer::updateSchedulerProvider()
{
    return once(m_updateScheduler, [this] {
        AppSettingsNotifier& settings = appSettingsProvider();
        // The scheduler gets the preferences by reference, so they live in a member and are built
        // before it. They have no accessor of their own here and come into being only with the
        // scheduler.
        m_updatePreferences =
            std::make_unique<SettingsUpdatePreferences>(settings, preferencesStoreProvider());
        auto scheduler =
            std::make_unique<UpdateScheduler>(updateServiceProvider(), *m_updatePreferences);
        // Connected before the scheduler is handed out, so it hears of each settings change from
        // then on. As the receiver it is disconnected automatically when it is destroyed.
        connect(&settings, &StateHolder::changed, scheduler.get(),
                &UpdateScheduler::onSettingsChanged);
        return scheduler;
    });
}
