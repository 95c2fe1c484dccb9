// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/model_config.h"

#include <QWidget>

class ApiKeyStore;
class ModelDiscoveryService;
class PricingCatalog;
class PricingCatalogSource;
class ProviderSettingsPanel;

// The AI Models page of Settings: a note on where text goes, then the provider panel.
// It shows the configuration it is given (setConfig, whenever the stored one changes) and
// asks for changes with changeRequested; whoever holds the configuration stores them.
class AiSettingsView : public QWidget {
    Q_OBJECT

public:
    struct Services {
        ApiKeyStore& keys;
        ModelDiscoveryService& discovery;
        PricingCatalog& catalog;
        PricingCatalogSource* pricingSource = nullptr; // refreshed when the page shows
    };

    AiSettingsView(const ModelConfig& config, Services services, QWidget* parent = nullptr);

    void setConfig(const ModelConfig& config);
    // Drops what was typed and not saved and the last connection test: Settings closed.
    void forgetUnsaved();
    ProviderSettingsPanel* panel() const { return m_panel; }

signals:
    void changeRequested(const ModelConfig& config);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Services m_services;
    ProviderSettingsPanel* m_panel = nullptr;
};
