// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class DesktopShortcutBinding;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Our hotkeys in the desktop's own keyboard shortcuts, where no portal binds them: how each
// is bound, the button that adds them with the user's consent (or removes them), on sway
// the config lines to copy, and "Press it now" to see that the desktop reaches us.
class DesktopShortcutsPanel : public QWidget {
    Q_OBJECT

public:
    explicit DesktopShortcutsPanel(DesktopShortcutBinding& binding, QWidget* parent = nullptr);

    QLabel* statusLabel() const { return m_status; }
    QPushButton* bindButton() const { return m_bind; }
    QPlainTextEdit* configLines() const { return m_lines; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* checkButton() const { return m_check; }
    QLabel* checkLabel() const { return m_checkText; }

private:
    void render();

    DesktopShortcutBinding& m_binding;
    QLabel* m_status = nullptr;
    QPushButton* m_bind = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_check = nullptr;
    QLabel* m_checkText = nullptr;
    QLabel* m_error = nullptr;
};
