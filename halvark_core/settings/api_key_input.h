// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/ai_provider.h"

#include <QWidget>

#include <optional>

class ApiKeyStore;
class BusyIndicator;
class QLabel;
class QLineEdit;
class QToolButton;

// The provider's API key, kept in the desktop keyring: obscured unless the eye is
// pressed, saved trimmed (white space alone removes it), cleared with the bin. What the
// keyring says when it cannot be used (locked, missing) shows under the field in plain
// words; the key is then kept nowhere else. The key never enters a log.
class ApiKeyInput : public QWidget {
    Q_OBJECT

public:
    ApiKeyInput(AiProvider provider, ApiKeyStore& keys, QWidget* parent = nullptr);

    AiProvider provider() const { return m_provider; }
    // Shows the key of another provider (reads it again).
    void setProvider(AiProvider provider);

    bool isLoading() const { return m_loading; }
    bool isChanged() const { return m_changed; }
    bool isSaved() const { return m_saved; }
    bool isObscured() const { return m_obscured; }

    QLineEdit* field() const { return m_field; }
    QToolButton* eyeButton() const { return m_eye; }
    QToolButton* saveButton() const { return m_save; }
    QToolButton* clearButton() const { return m_clear; }
    // "Key saved", the optional-key hint, or what went wrong.
    QLabel* statusLine() const { return m_status; }

signals:
    // A save or a clear has reached the keyring.
    void keyChanged();

private:
    void load();
    void save();
    void clear();
    void render();
    void failed(const QString& message);

    AiProvider m_provider;
    ApiKeyStore& m_keys;
    quint64 m_generation = 0;
    bool m_loading = true;
    bool m_obscured = true;
    bool m_saved = false;
    bool m_changed = false;
    bool m_busy = false; // a save or clear is on its way to the keyring
    std::optional<QString> m_problem;

    QLabel* m_label = nullptr;
    BusyIndicator* m_progress = nullptr;
    QWidget* m_progressBox = nullptr;
    QWidget* m_fieldRow = nullptr;
    QLineEdit* m_field = nullptr;
    QToolButton* m_eye = nullptr;
    QToolButton* m_save = nullptr;
    QToolButton* m_clear = nullptr;
    QLabel* m_status = nullptr;
};
