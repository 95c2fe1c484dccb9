// SPDX-License-Identifier: MIT
#pragma once

#include "app/ui/models/hotkey_recorder.h"

#include <QWidget>

class KeyCapsView;
class QLabel;

// The field that records a chord: click it (or tab to it) and press the keys. While it has
// the focus it is drawn highlighted and shows the modifiers held so far; Escape alone stops
// recording, Tab alone moves on, anything else is recorded (including keys without a
// modifier, which the dialogs then refuse).
class HotkeyRecorderField : public QWidget {
    Q_OBJECT

public:
    explicit HotkeyRecorderField(std::optional<KeyChord> initial, bool autofocus = false,
                                 QWidget* parent = nullptr);

    const std::optional<KeyChord>& recorded() const { return m_recorder.recorded(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    KeyCapsView* caps() const { return m_caps; }
    QLabel* placeholder() const { return m_placeholder; }

signals:
    void chordRecorded(const KeyChord& chord);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();

    HotkeyRecorder m_recorder;
    bool m_autofocus = false;
    KeyCapsView* m_caps = nullptr;
    QLabel* m_placeholder = nullptr;
};
