// SPDX-License-Identifier: MIT
#include "app/ui/preferences/preferences_presenter.h"

#include "app/providers/app_settings_notifier.h"
#include "app/providers/custom_presets_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/system_status_notifiers.h"
#include "app/providers/transform_hotkeys_notifier.h"
#include "app/providers/transform_list_holders.h"
#include "app/services/transform_engine/transform_registry.h"
#include "app/ui/preferences/general_settings_view.h"
#include "app/ui/preferences/hotkeys_settings_view.h"
#include "app/ui/preferences/transforms_settings_view.h"
#include "halvark_core/settings/ai_settings_page.h"
#include "halvark_core/settings/ai_settings_view.h"
#include "halvark_core/settings/settings_page.h"
#include "halvark_core/settings/settings_trace.h"
#include "halvark_core/usage/usage_settings_page.h"
#include "halvark_theme/theme_icons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPromise>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A page whose content a function makes.
class BuiltSettingsPage : public SettingsPage {
public:
    // Nothing is built here: the function is only stored, so the dialog can list a page's icon and
    // title without making its content.
    BuiltSettingsPage(PreferencesCategory category, IconName icon, std::function<QWidget*()> build)
        : m_category(category)
        , m_icon(icon)
        , m_build(std::move(build))
    {
    }
    QString title() const override { return preferences_category::label(m_category); }
    QIcon icon() const override { return ThemeIcons::icon(m_icon); }
    // The widget comes back without a parent, and PreferencesDialog::pageContent() hands it to a
    // scroll area that takes ownership. That method keeps the area, so the function runs once per
    // page and dialog.
    QWidget* createWidget() override { return m_build(); }

private:
    PreferencesCategory m_category;
    IconName m_icon;
    std::function<QWidget*()> m_build;
};

} // namespace

std::vector<PreferencesDialog::Page> makePreferencesPages(const PreferencesServices& services)
{
    // The pointer is dereferenced without a check, so `services.state` must be set. The lambdas
    // below keep references into this container and run later, when a page is first shown, so it
    // has to outlive the pages.
    StateContainer& state = *services.state;
    std::vector<PreferencesDialog::Page> pages;
    // `services` is captured by copy because the caller's struct may be gone by the time the page
    // is built; what its pointers refer to must still exist then.
    pages.push_back({PreferencesCategory::general,
                     std::make_unique<BuiltSettingsPage>(
                         PreferencesCategory::general, IconName::general, [&state, services] {
                             return new GeneralSettingsView(
                                 {state.appSettingsProvider(), state.startupSupportedProvider(),
                                  state.startupEnabledProvider(),
                                  state.accessibilityStatusProvider(), services.directUpdates,
                                  services.permissionCard});
                         })});
    pages.push_back(
        {PreferencesCategory::ai, std::make_unique<AiSettingsPage>([&state] {
             // Data runs in a circle here: the view starts from the current value, asks for
             // changes through its signal, and hears of the stored result through the holder's.
             // Both connections end with the view, so the lambdas cannot use it after it is
             // deleted.
             ModelConfigNotifier& config = state.modelConfigProvider();
             auto* view = new AiSettingsView(
                 config.value(),
                 {state.apiKeyStoreProvider(), state.modelDiscoveryServiceProvider(),
                  state.pricingCatalogProvider(), &state.pricingCatalogSourceProvider()});
             // The page shows the stored configuration and stores its changes.
             QObject::connect(&config, &StateHolder::changed, view,
                              [view, &config] { view->setConfig(config.value()); });
             QObject::connect(view, &AiSettingsView::changeRequested, &config,
                              [&config](const ModelConfig& changed) { config.setConfig(changed); });
             return view;
         })});
    pages.push_back({PreferencesCategory::transforms,
                     std::make_unique<BuiltSettingsPage>(
                         PreferencesCategory::transforms, IconName::transforms, [&state, services] {
                             return new TransformsSettingsView(state.customPresetsProvider(),
                                                               state.appSettingsProvider(),
                                                               services.pickFile);
                         })});
    pages.push_back({PreferencesCategory::hotkeys,
                     std::make_unique<BuiltSettingsPage>(
                         PreferencesCategory::hotkeys, IconName::hotkeys, [&state, services] {
                             return new HotkeysSettingsView(
                                 {state.appSettingsProvider(), state.transformHotkeysProvider(),
                                  state.allTransformsProvider(),
                                  state.hotkeyRecordingActiveProvider(), services.probeHotkey,
                                  &state.hotkeyAnswersProvider(), services.shortcutBinding});
                         })});
    // The usage record keeps transform ids; the page shows the names they go by now.
    AllTransformsHolder& transforms = state.allTransformsProvider();
    // The name is looked up at each call rather than copied now, so a rename is picked up. An id
    // that matches no transform gives a null string, which leaves it to the usage page what to
    // show.
    pages.push_back({PreferencesCategory::usage,
                     std::make_unique<UsageSettingsPage>(
                         state.usageRecorderProvider(), [&transforms](const QString& id) {
                             const TransformDefinition* found =
                                 findTransform(transforms.value(), id);
                             return found ? found->name : QString();
                         })});
    return pages;
}

PreferencesPresenter::PreferencesPresenter(QWidget* host, AppModeNotifier& mode, PageFactory pages,
                                           QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_mode(mode)
    , m_pages(std::move(pages))
{
    // Tested once, at construction: switching the trace on later does not add this connection.
    if (settings_trace::enabled()) {
        // Where the focus goes, by the name a screen reader would read.
        connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
            // Null when the focus leaves the application altogether, so there is nothing to name.
            if (!now)
                return;
            // The first name that is not empty wins: accessible name, then a button's text, then
            // the object name.
            QString name = now->accessibleName();
            if (auto* button = qobject_cast<QAbstractButton*>(now); button && name.isEmpty())
                name = button->text();
            if (name.isEmpty())
                name = now->objectName();
            // The dialog it is in; Settings itself is drawn inside the main window.
            QWidget* dialog = now;
            // The climb starts at the focused widget itself and ends at the nearest QDialog. When
            // it runs out of parents, the name of the top-level window is traced instead.
            while (dialog && !qobject_cast<QDialog*>(dialog))
                dialog = dialog->parentWidget();
            settings_trace::step(u"focus "_s + name + u" in "_s +
                                 (dialog ? dialog : now->window())->objectName());
        });
    }
    // The palette takes the window: Settings goes, as every open dialog does.
    connect(&m_mode, &StateHolder::changed, this, [this] {
        // isOpen() also guards the pointer, as the dialog may not have been made yet. Rejecting
        // goes through the dialog's done(), which enables the host's content again and lets a
        // waiting present() complete.
        if (m_mode.value() == AppMode::palette && isOpen())
            m_dialog->reject();
    });
}

// Deleting in the destructor's body matters: this object's connections still stand at that point,
// so the dialog's `destroyed` signal can still finish a pending future. If the host has already
// deleted the dialog, the QPointer is null and the delete does nothing.
PreferencesPresenter::~PreferencesPresenter()
{
    // The window lives inside the host; it goes with the presenter that made it.
    delete m_dialog;
}

PreferencesDialog* PreferencesPresenter::dialog()
{
    // The QPointer turns null if the host deletes its child, so the next call makes a fresh dialog
    // with fresh pages instead of returning a dangling pointer.
    if (!m_dialog)
        m_dialog = new PreferencesDialog(m_pages(), m_host);
    return m_dialog;
}

bool PreferencesPresenter::isOpen() const
{
    // Still open while the window is hidden: it would show again with the window.
    return m_dialog && !m_dialog->isHidden();
}

PreferencesCategory PreferencesPresenter::categoryOf(const QVariant& request)
{
    return preferences_category::fromValueName(request.toString())
        .value_or(PreferencesCategory::general);
}

QFuture<QVariant> PreferencesPresenter::present(const QVariant& request)
{
    // Shared because QPromise can only be moved, while the completion below is copied into two
    // connections.
    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    PreferencesDialog* window = dialog();
    const PreferencesCategory category = categoryOf(request);
    // One completion per opening: the connection goes with the first close.
    auto connections =
        std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
    // The handles are filled in only after this lambda exists, so it holds them through a shared
    // pointer; copies taken now would be empty and disconnect nothing. Both are cut before
    // finishing, because the dialog is kept: without that, a second opening's close would also run
    // the first opening's completion on a promise already finished.
    auto complete = [promise, connections] {
        QObject::disconnect(connections->first);
        QObject::disconnect(connections->second);
        // The result carries no data; callers only learn that the window has closed.
        promise->addResult(QVariant());
        promise->finish();
    };
    connections->first = connect(window, &QDialog::finished, this, [complete] {
        settings_trace::step(u"closed"_s);
        complete();
    });
    // Covers a dialog destroyed while still open, for example along with its host, when `finished`
    // may never come.
    connections->second = connect(window, &QObject::destroyed, this, complete);
    // Opened only after both connections are in place, so no close can be missed. It shows the
    // window without blocking, and the future is returned while Settings is still open. Calling
    // present() again meanwhile adds a second pair of connections, and one close completes both
    // futures.
    window->openOn(category);
    settings_trace::step(u"opened "_s + preferences_category::valueName(category));
    emit shown(category);
    return promise->future();
}

void PreferencesPresenter::retarget(const QVariant& request)
{
    // A closed window stays closed, and the dialog is not created just to be turned.
    if (!isOpen())
        return;
    const PreferencesCategory category = categoryOf(request);
    // Unlike openOn(), this leaves each page's scroll position and the keyboard focus alone.
    m_dialog->select(category);
    settings_trace::step(u"opened "_s + preferences_category::valueName(category));
    emit shown(category);
}
