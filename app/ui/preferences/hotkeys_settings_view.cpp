// SPDX-License-Identifier: MIT
#include "app/ui/preferences/hotkeys_settings_view.h"

#include "app/providers/app_settings_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/transform_hotkeys_notifier.h"
#include "app/providers/transform_list_holders.h"
#include "app/services/platform/chord_label.h"
#include "app/services/platform/hotkey_service.h"
#include "app/ui/components/key_caps_view.h"
#include "app/ui/models/hotkey_answer_text.h"
#include "app/ui/models/hotkey_rules.h"
#include "app/ui/preferences/desktop_shortcuts_panel.h"
#include "halvark_core/settings/prefs_section_header.h"
#include "halvark_core/settings/settings_trace.h"
#include "halvark_core/settings/settings_widgets.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Shows the global hotkey and one tile for each transform hotkey, and opens the dialogs that
// change them. The view keeps no hotkey data of its own: a finished dialog writes to a notifier in
// m_sources, the notifier's changed signal calls render() or renderTiles(), and these read the
// sources afresh. render() covers the global row and ends in renderTiles(), so one call refreshes
// the whole list. Both dialog openers call setRecording() before open(), which keeps the recording
// flag up for the dialog's lifetime. Most of m_sources is references, so those objects must
// outlive the view.
HotkeysSettingsView::HotkeysSettingsView(Sources sources, QWidget* parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(u"hotkeysSettings"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The global hotkey row: a click anywhere on it changes the hotkey.
    auto* caps = new QWidget;
    auto* capsRow = new QHBoxLayout(caps);
    capsRow->setContentsMargins(0, 0, 0, 0);
    m_globalCaps = new KeyCapsView;
    m_globalCaps->setObjectName(u"globalHotkeyCaps"_s);
    capsRow->addWidget(m_globalCaps);
    m_changeGlobal = settings_widgets::iconButton(IconName::edit, u"Change hotkey"_s);
    m_changeGlobal->setObjectName(u"changeGlobalHotkey"_s);
    capsRow->addWidget(m_changeGlobal);
    // The single space stands in only until render(), at the end of the constructor, writes the
    // real text through m_globalSubtitle, which this call fills in.
    m_globalRow = settings_widgets::row(u"Global hotkey"_s, u" "_s, caps, &m_globalSubtitle);
    m_globalRow->setObjectName(u"globalHotkeyRow"_s);
    m_globalRow->setCursor(Qt::PointingHandCursor);
    // The filter sees clicks on the row itself and those its labels ignore. The edit button takes
    // its own clicks, so it needs the separate connection below, and one click opens one dialog.
    m_globalRow->installEventFilter(this);
    m_changeGlobal->setAccessibleName(u"Change hotkey"_s);
    connect(m_changeGlobal, &QToolButton::clicked, this, &HotkeysSettingsView::editGlobalHotkey);
    layout->addWidget(m_globalRow);
    layout->addWidget(settings_widgets::sectionDivider());

    // Without a binding the section is left out and m_desktopShortcuts stays null, so callers of
    // desktopShortcuts() must expect null.
    if (m_sources.shortcutBinding) {
        layout->addWidget(prefsSectionHeader(u"Desktop shortcuts"_s));
        m_desktopShortcuts = new DesktopShortcutsPanel(*m_sources.shortcutBinding);
        layout->addWidget(m_desktopShortcuts);
        layout->addSpacing(12);
        layout->addWidget(settings_widgets::sectionDivider());
    }

    layout->addWidget(prefsSectionHeader(u"Transform hotkeys"_s));
    layout->addWidget(settings_widgets::explanation(
        u"Give a transform its own global hotkey: pressing it in any app captures the selected "
        u"text and runs that transform directly. With \"Skip preview (paste at once)\" the result "
        u"is "
        u"applied as soon as it's ready — no preview stop."_s));
    layout->addSpacing(12);
    m_add = settings_widgets::outlinedButton(IconName::add, u"Add transform hotkey"_s);
    m_add->setObjectName(u"addTransformHotkey"_s);
    connect(m_add, &QPushButton::clicked, this, [this] { addOrEdit(std::nullopt); });
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(m_add);
    addRow->addStretch();
    layout->addLayout(addRow);
    layout->addSpacing(12);
    m_empty = new QLabel(u"No transform hotkeys yet."_s);
    m_empty->setObjectName(u"noTransformHotkeys"_s);
    m_empty->setProperty("textTone", u"variant"_s);
    layout->addWidget(m_empty);
    m_tiles = new QWidget;
    m_tiles->setObjectName(u"transformHotkeyTiles"_s);
    m_tilesLayout = new QVBoxLayout(m_tiles);
    m_tilesLayout->setContentsMargins(0, 0, 0, 0);
    m_tilesLayout->setSpacing(8);
    layout->addWidget(m_tiles);
    layout->addStretch();

    // Answers show up in the global row as well as in the tiles, so they need the full render().
    // Changed transform hotkeys or transforms affect the tiles alone.
    connect(&m_sources.settings, &StateHolder::changed, this, &HotkeysSettingsView::render);
    connect(&m_sources.transformHotkeys, &StateHolder::changed, this,
            &HotkeysSettingsView::renderTiles);
    connect(&m_sources.transforms, &StateHolder::changed, this, &HotkeysSettingsView::renderTiles);
    if (m_sources.answers)
        connect(m_sources.answers, &StateHolder::changed, this, &HotkeysSettingsView::render);
    render();
}

// Gives an empty list where there is no answers source, so the render methods can look up an
// answer without a null check.
QList<HotkeyOutcome> HotkeysSettingsView::answers() const
{
    return m_sources.answers ? m_sources.answers->value() : QList<HotkeyOutcome>();
}

// The stored chord, or the default when none is stored. The caps, the answer lookup and both
// dialogs go through here, so they agree on which chord is taken.
KeyChord HotkeysSettingsView::globalInUse() const
{
    return m_sources.settings.value().hotkey.value_or(HotkeyService::defaultHotKey());
}

bool HotkeysSettingsView::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release of the left button only and consumes it; other events on the row go on
    // as usual.
    if (watched == m_globalRow && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        editGlobalHotkey();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HotkeysSettingsView::render()
{
    // Tells whether a chord is stored, not whether it differs: a stored chord equal to the default
    // still counts as custom.
    const bool custom = m_sources.settings.value().hotkey.has_value();
    // Where the desktop binds the chord, what it made of it is what counts.
    const QString answer =
        hotkey_answers::forHotkey(answers(), HotkeyService::globalPurpose().id, globalInUse());
    m_globalSubtitle->setText(
        !answer.isEmpty() ? answer
        : custom          ? u"Press this combination in any app to capture the selected text"_s
                          : u"Default — press this combination in any app to capture text"_s);
    m_globalCaps->setCaps(chord_label::keyCaps(globalInUse()));
    m_changeGlobal->setAccessibleDescription(u"Now "_s + describeChord(globalInUse()));
    renderTiles();
}

// Rebuilds the tiles from nothing on each call, so pointers to a tile or its buttons must not be
// kept across a change of the sources.
void HotkeysSettingsView::renderTiles()
{
    // takeAt() hands over the layout item, which does not own its widget, so both are deleted. It
    // returns null once the layout is empty, and that ends the loop.
    while (QLayoutItem* item = m_tilesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<TransformHotkey>& hotkeys = m_sources.transformHotkeys.value();
    const QList<TransformDefinition>& transforms = m_sources.transforms.value();
    m_empty->setVisible(hotkeys.isEmpty());
    m_tiles->setVisible(!hotkeys.isEmpty());
    for (const TransformHotkey& hotkey : hotkeys) {
        // Empty when the hotkey's transform is not found in the list. The hotkey still gets a tile
        // then, with a muted substitute title, so that it can be deleted.
        const std::optional<QString> name =
            hotkey_rules::transformName(transforms, hotkey.transformId);
        auto* tile = new QFrame;
        tile->setObjectName(u"hotkeyTile"_s);
        tile->setProperty("themeRole", u"card"_s);
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(16, 10, 8, 10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new QLabel(name.value_or(u"Unknown transform (removed)"_s));
        title->setObjectName(u"tileTitle"_s);
        // Left to itself, QLabel guesses the format and would render a name that looks like HTML
        // as rich text.
        title->setTextFormat(Qt::PlainText);
        if (!name)
            title->setProperty("textTone", u"variant"_s);
        texts->addWidget(title);
        const QString answer = hotkey_answers::forHotkey(
            answers(), HotkeyService::transformPurpose(hotkey.transformId, QString()).id,
            hotkey.hotKey);
        // The separator comes only with an answer: with skipPreview and the answer "A" the line
        // reads "Pastes the result at once · A", without an answer just "Pastes the result at
        // once".
        auto* subtitle = new QLabel((hotkey.skipPreview ? u"Pastes the result at once"_s
                                                        : u"Opens the palette with a preview"_s) +
                                    (answer.isEmpty() ? QString() : u" · "_s + answer));
        subtitle->setObjectName(u"tileSubtitle"_s);
        subtitle->setWordWrap(true);
        subtitle->setProperty("textStyle", u"bodySmall"_s);
        subtitle->setProperty("textTone", u"variant"_s);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto* caps = new KeyCapsView;
        caps->setCaps(chord_label::keyCaps(hotkey.hotKey));
        row->addWidget(caps);
        const QString what = name.value_or(u"the removed transform"_s);
        // Without its transform a hotkey can only be deleted, not edited.
        if (name) {
            auto* edit = settings_widgets::iconButton(IconName::edit, u"Edit"_s);
            edit->setObjectName(u"editHotkey"_s);
            edit->setAccessibleDescription(u"Edit the hotkey of "_s + what);
            // Captures a copy: the loop variable refers into the notifier's list, which may have
            // changed by the time of the click.
            connect(edit, &QToolButton::clicked, this, [this, hotkey] { addOrEdit(hotkey); });
            row->addWidget(edit);
        }
        auto* remove = settings_widgets::iconButton(IconName::remove, u"Delete"_s);
        remove->setObjectName(u"deleteHotkey"_s);
        remove->setAccessibleDescription(u"Delete the hotkey of "_s + what);
        const QString id = hotkey.transformId;
        connect(remove, &QToolButton::clicked, this,
                [this, id] { m_sources.transformHotkeys.remove(id); });
        row->addWidget(remove);
        m_tilesLayout->addWidget(tile);
    }
}

// Relies on the caller having set WA_DeleteOnClose. Without it a closed dialog would live on under
// its parent window, and the flag would stay up. The receiver of destroyed is the notifier rather
// than this view, so the flag also goes down if the view is gone first.
void HotkeysSettingsView::setRecording(QDialog* dialog)
{
    // Up while the dialog exists, down when it is gone, however it goes.
    HotkeyRecordingNotifier& recording = m_sources.recording;
    recording.replace(true);
    connect(dialog, &QObject::destroyed, &recording, [&recording] { recording.replace(false); });
}

void HotkeysSettingsView::editGlobalHotkey()
{
    auto* dialog =
        new HotkeyRecorderDialog(globalInUse(), m_sources.transformHotkeys.value(),
                                 m_sources.transforms.value(), m_sources.probe, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    setRecording(dialog);
    // A local reference lets the handler capture the notifier instead of this view, so the result
    // is stored even if the view is gone by then.
    AppSettingsNotifier& settings = m_sources.settings;
    // finished comes on accept and on reject alike, so the outcome decides: none, as after Cancel,
    // stores nothing. The dialog is still alive here, as its deletion on close is deferred.
    connect(dialog, &QDialog::finished, &settings, [dialog, &settings](int) {
        // Stored while every hotkey is still released: their registration follows the
        // recording flag going down, once, with the new chord.
        if (dialog->outcome() == HotkeyRecorderDialog::Outcome::saved) {
            settings.setHotkey(dialog->chord());
            settings_trace::step(u"global hotkey saved"_s);
        } else if (dialog->outcome() == HotkeyRecorderDialog::Outcome::resetToDefault) {
            settings.resetHotkey();
            settings_trace::step(u"global hotkey reset"_s);
        }
    });
    // Returns at once, with the dialog modal to its window; the result arrives through finished,
    // so the connections have to be in place before this.
    dialog->open();
}

// Without a value the editor starts a new hotkey; with one it edits that hotkey. The editor gets
// the current hotkeys, transforms and global chord, which it needs to find conflicts.
void HotkeysSettingsView::addOrEdit(const std::optional<TransformHotkey>& existing)
{
    auto* dialog =
        new TransformHotkeyEditorDialog(existing, globalInUse(), m_sources.transformHotkeys.value(),
                                        m_sources.transforms.value(), m_sources.probe, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    setRecording(dialog);
    TransformHotkeysNotifier& hotkeys = m_sources.transformHotkeys;
    connect(dialog, &QDialog::finished, &hotkeys, [dialog, &hotkeys](int) {
        // This is the editor's own optional, which hides the int of QDialog::result(). It is
        // tested for a value, so a dialog closed without one changes nothing.
        if (dialog->result()) {
            hotkeys.setFor(*dialog->result());
            settings_trace::step(u"transform hotkey saved"_s);
        }
    });
    dialog->open();
}
