// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/model_config.h"
#include "halvark_core/settings/model_listing.h"

#include <QWidget>

#include <optional>

class ApiKeyStore;
class BusyIndicator;
class ModelDiscoveryService;
class PricingCatalog;
class QLabel;
class QPushButton;

// "Test connection": lists the provider's models afresh with the current key and address
// and says how many it found, or why it could not.
class TestConnectionButton : public QWidget {
    Q_OBJECT

public:
    struct Services {
        ApiKeyStore& keys;
        ModelDiscoveryService& discovery;
        PricingCatalog& catalog;
    };

    TestConnectionButton(const ModelConfig& config, Services services, QWidget* parent = nullptr);

    void setConfig(const ModelConfig& config) { m_config = config; }
    void test();

    bool isTesting() const { return m_testing; }
    const std::optional<model_listing::TestResult>& result() const { return m_result; }
    QPushButton* button() const { return m_button; }
    QLabel* resultLine() const { return m_resultText; }

private:
    void render();

    ModelConfig m_config;
    Services m_services;
    bool m_testing = false;
    std::optional<model_listing::TestResult> m_result;
    quint64 m_generation = 0;
    QPushButton* m_button = nullptr;
    BusyIndicator* m_progress = nullptr;
    QWidget* m_resultRow = nullptr;
    QLabel* m_resultIcon = nullptr;
    QLabel* m_resultText = nullptr;
};
