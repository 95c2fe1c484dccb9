// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_updates/update_config.h"

#include <QLocale>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class AccessibilityService;
class AccessibilityStatusNotifier;
class AiTransformPath;
class AllTransformsHolder;
class ApiKeyStore;
class AppDatabase;
class AppModeNotifier;
class AppSettingsNotifier;
class CapturedTextNotifier;
class ClipboardManager;
class CustomPresetsNotifier;
class ExpandedGroupsNotifier;
class FilteredTransformsHolder;
class HistoryDao;
class HotkeyAnswersNotifier;
class HotkeyRecordingNotifier;
class ModelConfigNotifier;
class ModelDiscoveryService;
class PaletteExpandRequestNotifier;
class PaletteHandOverNotifier;
class PaletteRunRequestNotifier;
class PaletteShowRequestNotifier;
class PaletteTransformsHolder;
class PinnedTransformsNotifier;
class PreferencesStore;
class PricingCatalog;
class PricingCatalogSource;
class RecentHistoryNotifier;
class SearchQueryNotifier;
class SelectedTransformIdNotifier;
class StartupEnabledNotifier;
class StartupService;
class StartupSupportedHolder;
class ThemeSettingsNotifier;
class TransformExecutor;
class TransformHotkeysNotifier;
class TransformRegistry;
class UpdatePreferences;
class UpdateScheduler;
class UpdateService;
class UsageRecorder;
class WindowService;
struct DesktopFacilities;

// A holder was read that start-up must supply first: a programming error.
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The one owner of the shared state: each holder is created at its first read, with its
// dependencies, and lives as long as the container (the process). Holders are destroyed
// before what they depend on.
class StateContainer : public QObject {
    Q_OBJECT

public:
    explicit StateContainer(QObject* parent = nullptr);
    ~StateContainer() override;

    // Start-up hands over the preloaded preferences store (not owned).
    void overridePreferencesStore(PreferencesStore* store);
    // Where the database lives; the application-data directory unless set before the
    // database is first read.
    void overrideDatabaseDirectory(const QString& directory);
    // The locale that seeds the translation languages; the system's unless set.
    void overrideLocale(const QLocale& locale);
    // Start-up hands over the loaded pricing catalogue and its source (not owned).
    void overridePricingCatalog(PricingCatalog* catalog);
    void overridePricingCatalogSource(PricingCatalogSource* source);
    // The Secret Service store unless another secure store is given before first use.
    void overrideApiKeyStore(std::unique_ptr<ApiKeyStore> store);
    // The host hands over its channels and desktop facilities (not owned).
    void overrideDesktopFacilities(const DesktopFacilities* facilities);
    // How this build is updated and from where; this build's own unless set before the
    // update service is first read.
    void overrideUpdateConfig(UpdateConfig config);

    PreferencesStore& preferencesStoreProvider();
    AppSettingsNotifier& appSettingsProvider();
    CustomPresetsNotifier& customPresetsProvider();
    TransformHotkeysNotifier& transformHotkeysProvider();
    PinnedTransformsNotifier& pinnedTransformsProvider();
    ExpandedGroupsNotifier& expandedGroupsProvider();
    ThemeSettingsNotifier& themeSettingsProvider();
    AppModeNotifier& appModeProvider();
    const TransformRegistry& transformRegistryProvider();
    TransformExecutor& transformExecutorProvider();
    AllTransformsHolder& allTransformsProvider();
    SearchQueryNotifier& searchQueryProvider();
    FilteredTransformsHolder& filteredTransformsProvider();
    PaletteTransformsHolder& paletteTransformsProvider();
    SelectedTransformIdNotifier& selectedTransformIdProvider();
    AppDatabase& databaseProvider();
    HistoryDao& historyDaoProvider();
    RecentHistoryNotifier& recentHistoryProvider();
    ModelConfigNotifier& modelConfigProvider();
    ApiKeyStore& apiKeyStoreProvider();
    UsageRecorder& usageRecorderProvider();
    PricingCatalog& pricingCatalogProvider();
    PricingCatalogSource& pricingCatalogSourceProvider();
    ModelDiscoveryService& modelDiscoveryServiceProvider();
    const UpdateConfig& updateConfigProvider();
    UpdateService& updateServiceProvider();
    UpdateScheduler& updateSchedulerProvider();

    CapturedTextNotifier& capturedTextProvider();
    HotkeyRecordingNotifier& hotkeyRecordingActiveProvider();
    HotkeyAnswersNotifier& hotkeyAnswersProvider();
    PaletteShowRequestNotifier& paletteShowRequestProvider();
    PaletteExpandRequestNotifier& paletteExpandRequestProvider();
    PaletteHandOverNotifier& paletteHandOverProvider();
    PaletteRunRequestNotifier& paletteRunRequestProvider();
    // These need the desktop facilities.
    const DesktopFacilities& desktopFacilitiesProvider();
    ClipboardManager& clipboardManagerProvider();
    WindowService& windowServiceProvider();
    AccessibilityService& accessibilityServiceProvider();
    AccessibilityStatusNotifier& accessibilityStatusProvider();
    StartupService& startupServiceProvider();
    StartupEnabledNotifier& startupEnabledProvider();
    StartupSupportedHolder& startupSupportedProvider();

private:
    PreferencesStore* m_store = nullptr;
    std::optional<QString> m_databaseDirectory;
    QLocale m_locale = QLocale::system();
    PricingCatalog* m_pricingCatalog = nullptr;
    PricingCatalogSource* m_pricingSource = nullptr;
    const DesktopFacilities* m_desktop = nullptr;
    std::optional<UpdateConfig> m_updateConfig;

    // In dependency order: later members depend on earlier ones and go first.
    std::unique_ptr<TransformRegistry> m_registry;
    std::unique_ptr<ApiKeyStore> m_apiKeyStore;
    std::unique_ptr<AiTransformPath> m_aiPath;
    std::unique_ptr<TransformExecutor> m_executor;
    std::unique_ptr<AppSettingsNotifier> m_appSettings;
    std::unique_ptr<CustomPresetsNotifier> m_customPresets;
    std::unique_ptr<TransformHotkeysNotifier> m_transformHotkeys;
    std::unique_ptr<PinnedTransformsNotifier> m_pinned;
    std::unique_ptr<ExpandedGroupsNotifier> m_expanded;
    std::unique_ptr<ThemeSettingsNotifier> m_theme;
    std::unique_ptr<AppModeNotifier> m_appMode;
    std::unique_ptr<SearchQueryNotifier> m_searchQuery;
    std::unique_ptr<SelectedTransformIdNotifier> m_selectedId;
    std::unique_ptr<AllTransformsHolder> m_allTransforms;
    std::unique_ptr<FilteredTransformsHolder> m_filtered;
    std::unique_ptr<PaletteTransformsHolder> m_palette;
    std::unique_ptr<AppDatabase> m_database;
    std::unique_ptr<RecentHistoryNotifier> m_recentHistory;
    std::unique_ptr<ModelConfigNotifier> m_modelConfig;
    std::unique_ptr<UsageRecorder> m_usageRecorder;
    std::unique_ptr<ModelDiscoveryService> m_discovery;
    std::unique_ptr<UpdateService> m_updateService;
    std::unique_ptr<UpdatePreferences> m_updatePreferences;
    std::unique_ptr<UpdateScheduler> m_updateScheduler;
    std::unique_ptr<CapturedTextNotifier> m_capturedText;
    std::unique_ptr<HotkeyRecordingNotifier> m_hotkeyRecording;
    std::unique_ptr<HotkeyAnswersNotifier> m_hotkeyAnswers;
    std::unique_ptr<PaletteShowRequestNotifier> m_paletteShow;
    std::unique_ptr<PaletteExpandRequestNotifier> m_paletteExpand;
    std::unique_ptr<PaletteHandOverNotifier> m_paletteHandOver;
    std::unique_ptr<PaletteRunRequestNotifier> m_paletteRun;
    std::unique_ptr<ClipboardManager> m_clipboard;
    std::unique_ptr<WindowService> m_window;
    std::unique_ptr<AccessibilityService> m_accessibility;
    std::unique_ptr<AccessibilityStatusNotifier> m_accessibilityStatus;
    std::unique_ptr<StartupService> m_startup;
    std::unique_ptr<StartupEnabledNotifier> m_startupEnabled;
    std::unique_ptr<StartupSupportedHolder> m_startupSupported;
};
