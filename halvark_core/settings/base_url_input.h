// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/model_config.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// "Server URL": the provider's address, blank for its default. Save (or Enter) stores
// it; an address that is not http or https, or that carries a user name or password, is
// refused with the reason and nothing is stored.
class BaseUrlInput : public QWidget {
    Q_OBJECT

public:
    explicit BaseUrlInput(const ModelConfig& config, QWidget* parent = nullptr);

    // The stored configuration changed; unsaved typing is kept.
    void setConfig(const ModelConfig& config);

    bool isChanged() const { return m_changed; }
    QLineEdit* field() const { return m_field; }
    QToolButton* saveButton() const { return m_save; }
    QLabel* helpLine() const { return m_help; }
    QLabel* errorLine() const { return m_error; }

signals:
    // The configuration with the new address.
    void changeRequested(const ModelConfig& config);

private:
    void save();
    void render();

    ModelConfig m_config;
    bool m_changed = false;
    QLineEdit* m_field = nullptr;
    QToolButton* m_save = nullptr;
    QLabel* m_help = nullptr;
    QLabel* m_error = nullptr;
};
