// SPDX-License-Identifier: MIT
#include "app/ui/preferences/general_settings_view.h"

#include "app/core/records/palette_position.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/system_status_notifiers.h"
#include "app/ui/components/segmented_button.h"
#include "app/ui/components/toggle_switch.h"
#include "halvark_core/settings/prefs_section_header.h"
#include "halvark_core/settings/settings_widgets.h"
#include "halvark_theme/theme_icons.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The selector's segments, left to right.
constexpr ThemeMode kThemeModes[] = {ThemeMode::light, ThemeMode::dark, ThemeMode::system};

// Turns a mode into its segment index by searching kThemeModes, so the array's order is the link
// between mode and segment: dark gives 1. A mode that isn't in the array gives 2, the segment for
// system. The loop's 3 must stay equal to the array's length.
int themeIndex(ThemeMode mode)
{
    for (int i = 0; i < 3; ++i) {
        if (kThemeModes[i] == mode)
            return i;
    }
    return 2;
}

// A section: its title, then its rows.
QWidget* section(const QString& title, const QList<QWidget*>& rows, int titleGap = 8)
{
    // Created without a parent: the layout that later takes the box, and the one here that takes
    // the header and rows, give them their parents and so their owners.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel* header = prefsSectionHeader(title);
    header->setContentsMargins(0, 0, 0, titleGap);
    layout->addWidget(header);
    for (QWidget* row : rows)
        layout->addWidget(row);
    return box;
}

} // namespace

// Creates the sections from top to bottom, hands the user's changes straight to the notifiers, and
// listens to the three holders whose values render() reads. The controls get their values only
// from the render() call at the end, once all of them exist, as it uses them without null tests.
// The notifiers in sources are references and must outlive the view.
GeneralSettingsView::GeneralSettingsView(Sources sources, QWidget* parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(u"generalSettings"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    AppSettingsNotifier& settings = m_sources.settings;

    // The segment order must match kThemeModes, as the click handler and themeIndex() both
    // translate by position: index 1 is Dark in both.
    m_theme = new SegmentedButton({{u"Light"_s, ThemeIcons::icon(IconName::lightMode)},
                                   {u"Dark"_s, ThemeIcons::icon(IconName::darkMode)},
                                   {u"Auto"_s, ThemeIcons::icon(IconName::autoMode)}});
    m_theme->setObjectName(u"themeSelector"_s);
    m_theme->setAccessibleName(u"Theme"_s);
    // settings is itself a reference, so the capture refers to the notifier and not to a local
    // that ends with the constructor.
    connect(m_theme, &SegmentedButton::selected, this,
            [&settings](int index) { settings.setThemeMode(kThemeModes[index]); });
    layout->addWidget(section(
        u"Appearance"_s, {settings_widgets::row(
                             u"Theme"_s, u"Choose light, dark, or follow the system"_s, m_theme)}));
    layout->addWidget(settings_widgets::sectionDivider());

    m_autoPaste = new ToggleSwitch;
    m_autoPaste->setObjectName(u"autoPaste"_s);
    connect(m_autoPaste, &ToggleSwitch::toggled, this,
            [&settings](bool on) { settings.setAutoPaste(on); });
    m_alwaysCopy = new ToggleSwitch;
    m_alwaysCopy->setObjectName(u"alwaysCopySelection"_s);
    connect(m_alwaysCopy, &ToggleSwitch::toggled, this,
            [&settings](bool on) { settings.setAlwaysCopySelection(on); });
    layout->addWidget(section(
        u"Clipboard"_s,
        {settings_widgets::row(
             u"Auto-paste back"_s,
             u"Automatically paste the result back into the original application"_s, m_autoPaste),
         settings_widgets::row(u"Always copy the selection with Ctrl+C"_s,
                               u"Copy the selected text with a keystroke even where it can be "
                               u"read without one; your clipboard is put back afterwards"_s,
                               m_alwaysCopy)}));
    layout->addWidget(settings_widgets::sectionDivider());

    m_position = new QComboBox;
    m_position->setObjectName(u"palettePosition"_s);
    m_position->setFixedWidth(160);
    // Each item carries its enum value as int data, so reading and writing go by value and the
    // order of the items doesn't matter.
    for (PalettePosition position : palette_position::all())
        m_position->addItem(palette_position::label(position), int(position));
    // activated is sent only when the user picks an item, unlike currentIndexChanged, so setting
    // the index in render() doesn't write the setting again.
    connect(m_position, &QComboBox::activated, this, [this, &settings](int index) {
        if (index < 0)
            return;
        settings.setPalettePosition(PalettePosition(m_position->itemData(index).toInt()));
    });
    layout->addWidget(section(
        u"Command palette"_s,
        {settings_widgets::row(u"Position on screen"_s,
                               u"Where the palette opens when you press the hotkey. Pick an edge "
                               u"or corner to keep it clear of the text you're working on."_s,
                               m_position)}));
    layout->addWidget(settings_widgets::sectionDivider());

    m_vimMode = new ToggleSwitch;
    m_vimMode->setObjectName(u"vimMode"_s);
    connect(m_vimMode, &ToggleSwitch::toggled, this,
            [&settings](bool on) { settings.setVimModeEnabled(on); });
    layout->addWidget(section(
        u"Keyboard"_s,
        {settings_widgets::row(u"Vim mode"_s,
                               u"Navigate with j/k, press i to search, Enter to apply, and Esc to "
                               u"step back — in the command palette and the full window."_s,
                               m_vimMode)}));
    layout->addWidget(settings_widgets::sectionDivider());

    m_launchAtLogin = new ToggleSwitch;
    m_launchAtLogin->setObjectName(u"launchAtLogin"_s);
    StartupEnabledNotifier& startup = m_sources.startupEnabled;
    connect(m_launchAtLogin, &ToggleSwitch::toggled, this,
            [&startup](bool on) { startup.setEnabled(on); });
    // The divider sits inside this wrapper together with the section, so hiding the wrapper in
    // render() takes the line away too; otherwise two dividers would meet.
    m_startupSection = new QWidget;
    auto* startupLayout = new QVBoxLayout(m_startupSection);
    startupLayout->setContentsMargins(0, 0, 0, 0);
    startupLayout->setSpacing(0);
    startupLayout->addWidget(section(
        u"Startup"_s,
        {settings_widgets::row(u"Launch at login"_s,
                               u"Start Quellor Text automatically when you log in (it opens "
                               u"quietly in the tray)"_s,
                               m_launchAtLogin)}));
    startupLayout->addWidget(settings_widgets::sectionDivider());
    layout->addWidget(m_startupSection);

    m_updates = new ToggleSwitch;
    m_updates->setObjectName(u"autoUpdateCheck"_s);
    connect(m_updates, &ToggleSwitch::toggled, this,
            [&settings](bool on) { settings.setAutoUpdateCheckEnabled(on); });
    m_updatesSection = new QWidget;
    auto* updatesLayout = new QVBoxLayout(m_updatesSection);
    updatesLayout->setContentsMargins(0, 0, 0, 0);
    updatesLayout->setSpacing(0);
    updatesLayout->addWidget(section(
        u"Updates"_s,
        {settings_widgets::row(u"Automatically check for updates"_s,
                               u"Check for new versions in the background (about once a day) and "
                               u"show a subtle notice when one is available. You can always check "
                               u"manually from the menu."_s,
                               m_updates)}));
    updatesLayout->addWidget(settings_widgets::sectionDivider());
    layout->addWidget(m_updatesSection);

    // An empty function falls back to CaptureStatusCard. The factory is called once, and the
    // layout takes the widget it returns as a child.
    QWidget* card = m_sources.permissionCard ? m_sources.permissionCard()
                                             : new CaptureStatusCard(m_sources.accessibility);
    layout->addWidget(section(u"Permissions"_s, {card}, 4));
    layout->addStretch();

    connect(&settings, &StateHolder::changed, this, &GeneralSettingsView::render);
    connect(&m_sources.startupSupported, &StateHolder::changed, this, &GeneralSettingsView::render);
    connect(&m_sources.startupEnabled, &StateHolder::changed, this, &GeneralSettingsView::render);
    render();
}

// Copies the holders' values into the widgets and writes nothing back. Each blocker lives until
// the end of the method, so a toggled signal set off by setChecked() can't reach the constructor's
// handlers and store a value that has just been read.
void GeneralSettingsView::render()
{
    const AppSettings& value = m_sources.settings.value();
    const QSignalBlocker blockTheme(m_theme);
    m_theme->setSelectedIndex(themeIndex(value.themeMode));
    const QSignalBlocker blockPaste(m_autoPaste);
    m_autoPaste->setChecked(value.autoPasteEnabled);
    const QSignalBlocker blockCopy(m_alwaysCopy);
    m_alwaysCopy->setChecked(value.alwaysCopySelection);
    // No blocker is needed, as activated isn't sent for changes made in code. A value without an
    // item gives -1 from findData() and leaves nothing selected.
    m_position->setCurrentIndex(m_position->findData(int(value.palettePosition)));
    const QSignalBlocker blockVim(m_vimMode);
    m_vimMode->setChecked(value.vimModeEnabled);
    const QSignalBlocker blockUpdates(m_updates);
    m_updates->setChecked(value.autoUpdateCheckEnabled);
    m_updatesSection->setVisible(m_sources.directUpdates);

    // Shown only once the desktop is known to support it.
    const AsyncValue<bool>& supported = m_sources.startupSupported.value();
    // Hidden while loading, even if an older value is present, and also when loading ended without
    // a value, which counts as unsupported.
    m_startupSection->setVisible(!supported.isLoading() && supported.value.value_or(false));
    const AsyncValue<bool>& enabled = m_sources.startupEnabled.value();
    const QSignalBlocker blockStartup(m_launchAtLogin);
    // A missing value shows as off. While the state is loading the switch is locked, so a click
    // can't act on an answer that isn't settled; afterwards it can be used even if no value came.
    m_launchAtLogin->setChecked(enabled.value.value_or(false));
    m_launchAtLogin->setEnabled(!enabled.isLoading());
}

CaptureStatusCard::CaptureStatusCard(AccessibilityStatusNotifier& status, QWidget* parent)
    : QWidget(parent)
    , m_status(status)
{
    setObjectName(u"captureStatusCard"_s);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_status, &StateHolder::changed, this, &CaptureStatusCard::render);
    render();
}

// Builds the panel anew on each call, since the three states differ in their children as well as
// their texts: only the failing state has a detail line and a button. The labels and the button
// aren't kept as members, so no pointer to them may be held from one call to the next.
void CaptureStatusCard::render()
{
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Empty means not known yet, which differs from false. The tests below rely on this: !works
    // asks whether there is an answer, *works what the answer is.
    const std::optional<bool> works = m_status.captureWorks();
    auto* panel = new QFrame;
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto* icon = new QLabel;
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel;
    title->setTextFormat(Qt::PlainText);
    texts->addWidget(title);
    row->addWidget(icon, 0, Qt::AlignTop);
    // The stretch of 1 gives the texts the spare width; the icon keeps its own size, level with
    // the top of the texts.
    row->addLayout(texts, 1);
    if (!works) {
        panel->setProperty("themeRole", u"card"_s);
        icon->setPixmap(ThemeIcons::icon(IconName::spinner).pixmap(16, 16));
        title->setText(u"Checking whether capture works on this desktop…"_s);
        title->setProperty("textStyle", u"bodySmall"_s);
    } else if (*works) {
        panel->setProperty("themeRole", u"successPanel"_s);
        icon->setPixmap(ThemeIcons::icon(IconName::check, IconRole::success).pixmap(20, 20));
        title->setText(u"Capture works here — the hotkey is ready to use."_s);
        QFont font = title->font();
        font.setWeight(QFont::Medium);
        title->setFont(font);
    } else {
        panel->setProperty("themeRole", u"warningPanel"_s);
        icon->setPixmap(ThemeIcons::icon(IconName::lock, IconRole::warning).pixmap(20, 20));
        title->setText(u"Capture can't work on this desktop yet"_s);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        auto* detail = new QLabel(u"The hotkey copies your selection and pastes results back "
                                  u"through the X11 session. Start Quellor Text in an X11 session "
                                  u"(or with an X11 window focused), then check again."_s);
        detail->setProperty("textStyle", u"bodySmall"_s);
        detail->setWordWrap(true);
        texts->addWidget(detail);
        auto* again = settings_widgets::filledButton(u"Check again"_s);
        // Inside a dialog a push button is auto-default, so Enter could press it; turned off,
        // Enter keeps its meaning for the dialog.
        again->setAutoDefault(false);
        connect(again, &QPushButton::clicked, this, [this] { m_status.refresh(); });
        row->addWidget(again, 0, Qt::AlignVCenter);
    }
    m_layout->addWidget(panel);
}
