// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/model_tier.h"
#include "halvark_core/ai/ai_provider.h"
#include "halvark_core/ai/discovery/model_discovery_service.h"
#include "halvark_core/ai/model_catalog.h"
#include "halvark_core/settings/button_dialog.h"

#include <QFuture>

#include <functional>
#include <optional>

class BusyIndicator;
class ModelPickerListModel;
class PricingCatalog;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedLayout;
class QToolButton;

// The model picker of one tier: the provider's own listing, searchable, with prices, the
// tier's current model ticked; or any model id typed into the search field. Closes with
// an outcome (a model id, or none to go back to the default) or with nothing (cancelled).
class ModelPickerDialog : public ButtonDialog {
    Q_OBJECT

public:
    // A listing, forced past the cache or not; fails with the message the user sees.
    using Listing = std::function<QFuture<QList<DiscoveredModel>>(bool forceRefresh)>;

    struct Outcome {
        std::optional<QString> modelId; // none: back to the catalogue default
    };

    static constexpr QSize kContentSize{420, 460};

    struct Options {
        AiProvider provider = AiProvider::openai;
        ModelTier tier = ModelTier::standard;
        ModelTierGroup group = ModelTierGroup::textVision;
        std::optional<QString> currentId;
    };

    ModelPickerDialog(const Options& options, Listing listing, const PricingCatalog& catalog,
                      QWidget* parent = nullptr);
    ~ModelPickerDialog() override;

    // Set once the dialog has closed with a choice.
    const std::optional<Outcome>& outcome() const { return m_outcome; }

    QLineEdit* searchField() const { return m_search; }
    QToolButton* refreshButton() const { return m_refresh; }
    QPushButton* customRow() const { return m_custom; }
    QListView* list() const { return m_list; }
    ModelPickerListModel* listModel() const { return m_model; }
    QLabel* errorText() const { return m_errorText; }
    QPushButton* retryButton() const { return m_retry; }
    QLabel* emptyText() const { return m_empty; }
    QLabel* footer() const { return m_footer; }
    QPushButton* clearButton() const { return m_clear; }
    bool isLoading() const { return m_loading; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void discover(bool forceRefresh);
    void render();
    void renderList();
    void choose(const std::optional<QString>& modelId);

    Options m_options;
    Listing m_listing;
    std::optional<Outcome> m_outcome;
    bool m_loading = true;
    std::optional<QString> m_error;
    quint64 m_generation = 0;

    ModelPickerListModel* m_model = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_refresh = nullptr;
    QPushButton* m_custom = nullptr;
    QLabel* m_customTitle = nullptr;
    QStackedLayout* m_area = nullptr;
    BusyIndicator* m_busy = nullptr;
    QWidget* m_errorPage = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_retry = nullptr;
    QLabel* m_empty = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_footer = nullptr;
    QPushButton* m_clear = nullptr;
};
