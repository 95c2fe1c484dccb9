// SPDX-License-Identifier: MIT
#pragma once

#include "app/ui/preferences/hotkey_dialogs.h"

#include <QWidget>

class AllTransformsHolder;
class AppSettingsNotifier;
class HotkeyAnswersNotifier;
struct HotkeyOutcome;
class DesktopShortcutBinding;
class DesktopShortcutsPanel;
class HotkeyRecordingNotifier;
class KeyCapsView;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TransformHotkeysNotifier;

// The Hotkeys page: the global hotkey, and the transforms that have hotkeys of their own.
// While one of its dialogs is open, the recording flag is up and every hotkey is released,
// so the chords pressed reach the recorder and start nothing.
class HotkeysSettingsView : public QWidget {
    Q_OBJECT

public:
    struct Sources {
        AppSettingsNotifier& settings;
        TransformHotkeysNotifier& transformHotkeys;
        AllTransformsHolder& transforms;
        HotkeyRecordingNotifier& recording;
        ChordProbe probe;
        // What the desktop bound of the hotkeys where it says (the shortcut portal); may be
        // null.
        const HotkeyAnswersNotifier* answers = nullptr;
        // Where the desktop's own shortcuts carry the hotkeys; null: not offered here.
        DesktopShortcutBinding* shortcutBinding = nullptr;
    };

    explicit HotkeysSettingsView(Sources sources, QWidget* parent = nullptr);

    KeyCapsView* globalCaps() const { return m_globalCaps; }
    QLabel* globalSubtitle() const { return m_globalSubtitle; }
    QToolButton* changeGlobalButton() const { return m_changeGlobal; }
    QPushButton* addButton() const { return m_add; }
    QWidget* tileList() const { return m_tiles; }
    DesktopShortcutsPanel* desktopShortcuts() const { return m_desktopShortcuts; }

    // The global hotkey dialog (HotkeySetting._edit).
    void editGlobalHotkey();
    // The transform hotkey editor, for a new hotkey or the given one.
    void addOrEdit(const std::optional<TransformHotkey>& existing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void renderTiles();
    KeyChord globalInUse() const;
    QList<HotkeyOutcome> answers() const;
    void setRecording(QDialog* dialog);

    Sources m_sources;
    QWidget* m_globalRow = nullptr;
    QLabel* m_globalSubtitle = nullptr;
    KeyCapsView* m_globalCaps = nullptr;
    QToolButton* m_changeGlobal = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_tiles = nullptr;
    QVBoxLayout* m_tilesLayout = nullptr;
    DesktopShortcutsPanel* m_desktopShortcuts = nullptr;
};
