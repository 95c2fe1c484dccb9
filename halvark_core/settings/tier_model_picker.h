// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/model_tier.h"
#include "halvark_core/ai/model_config.h"
#include "halvark_core/settings/model_picker_dialog.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

class ApiKeyStore;
class CostUntrackedNotice;
class ModelDiscoveryService;
class PricingCatalog;
class QLabel;

// A field that shows one line of text, cut with an ellipsis when too long, and opens
// something when clicked: the tier's model.
class ModelFieldButton : public QPushButton {
    Q_OBJECT

public:
    explicit ModelFieldButton(QWidget* parent = nullptr);

    // `muted`: the text is a prompt, not a value.
    void setValue(const QString& text, bool muted);
    const QString& value() const { return m_text; }
    bool isMuted() const { return m_muted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_muted = false;
};

// One tier's model: "Light Model", the field with the model (or "Select a model…"), and
// the notice when its cost cannot be tracked. Clicking the field opens the model picker.
class TierModelPicker : public QWidget {
    Q_OBJECT

public:
    struct Services {
        ApiKeyStore& keys;
        ModelDiscoveryService& discovery;
        PricingCatalog& catalog;
    };

    TierModelPicker(ModelTier tier, const ModelConfig& config, Services services,
                    QWidget* parent = nullptr);

    // The configuration changed (same provider): show its model for this tier.
    void setConfig(const ModelConfig& config);
    // Opens the model picker (also what a click does).
    void openPicker();

    ModelFieldButton* field() const { return m_field; }
    CostUntrackedNotice* notice() const { return m_notice; }
    ModelPickerDialog* picker() const { return m_picker; }

signals:
    // The user chose a model (none: back to the default).
    void modelChosen(ModelTier tier, const std::optional<QString>& modelId);

private:
    void render();

    ModelTier m_tier;
    ModelConfig m_config;
    Services m_services;
    ModelFieldButton* m_field = nullptr;
    CostUntrackedNotice* m_notice = nullptr;
    QPointer<ModelPickerDialog> m_picker;
};
