// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/model_config.h"

#include <QList>
#include <QWidget>

class ApiKeyInput;
class ApiKeyStore;
class BaseUrlInput;
class ModelDiscoveryService;
class PricingCatalog;
class QComboBox;
class QVBoxLayout;
class TestConnectionButton;
class TierModelPicker;

// The provider and everything that belongs to it: a model per tier, the API key, the
// server address and the connection test. It keeps no settings of its own: every change
// leaves as a new configuration through changeRequested, keys go to the keyring. Choosing
// another provider rebuilds the parts below the drop-down, so an unsaved address or an
// earlier test result does not carry over.
class ProviderSettingsPanel : public QWidget {
    Q_OBJECT

public:
    struct Services {
        ApiKeyStore& keys;
        ModelDiscoveryService& discovery;
        PricingCatalog& catalog;
    };

    ProviderSettingsPanel(const ModelConfig& config, Services services, QWidget* parent = nullptr);

    const ModelConfig& config() const { return m_config; }
    void setConfig(const ModelConfig& config);
    // Builds the parts below the drop-down afresh from the stored configuration and key:
    // unsaved key or address text, a shown key and the last test result are gone.
    void forgetUnsaved();

    QComboBox* providerBox() const { return m_providerBox; }
    TierModelPicker* tierPicker(ModelTier tier) const;
    ApiKeyInput* apiKeyInput() const { return m_keyInput; }
    BaseUrlInput* baseUrlInput() const { return m_baseUrl; }
    TestConnectionButton* testButton() const { return m_test; }

signals:
    void changeRequested(const ModelConfig& config);

private:
    void buildProviderParts();

    ModelConfig m_config;
    Services m_services;
    QComboBox* m_providerBox = nullptr;
    QVBoxLayout* m_partsLayout = nullptr;
    QWidget* m_parts = nullptr;
    QList<TierModelPicker*> m_tiers;
    ApiKeyInput* m_keyInput = nullptr;
    BaseUrlInput* m_baseUrl = nullptr;
    TestConnectionButton* m_test = nullptr;
};
