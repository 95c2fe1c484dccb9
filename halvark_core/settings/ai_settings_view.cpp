// SPDX-License-Identifier: MIT
#include "halvark_core/settings/ai_settings_view.h"

#include "halvark_core/ai/pricing/pricing_catalog_source.h"
#include "halvark_core/settings/provider_settings_panel.h"
#include "halvark_core/settings/provider_settings_rules.h"
#include "halvark_core/settings/settings_trace.h"
#include "halvark_core/settings/settings_widgets.h"

#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Stacks a note and the provider panel, and passes configurations between the panel and the
// outside. A new configuration goes down through setConfig(); the panel's edits come up as
// changeRequested() and are not kept here. The pricing source is not handed to the panel, since
// only showEvent() uses it.
AiSettingsView::AiSettingsView(const ModelConfig& config, Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(u"aiSettings"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    auto* note = settings_widgets::explanation(QString::fromUtf16(provider_settings::kPageNote));
    note->setObjectName(u"aiPageNote"_s);
    column->addWidget(note);
    m_panel =
        new ProviderSettingsPanel(config, {services.keys, services.discovery, services.catalog});
    connect(m_panel, &ProviderSettingsPanel::changeRequested, this,
            [this](const ModelConfig& changed) {
                // Only the provider's key goes into the trace, not the rest of the configuration.
                settings_trace::step(u"configuration changed: "_s +
                                     ai_provider::key(changed.activeProvider));
                emit changeRequested(changed);
            });
    column->addWidget(m_panel);
    // The stretch takes the spare height, so the note and the panel stay at the top.
    column->addStretch();
}

void AiSettingsView::setConfig(const ModelConfig& config)
{
    m_panel->setConfig(config);
}

void AiSettingsView::forgetUnsaved()
{
    m_panel->forgetUnsaved();
}

// Spontaneous events come from the window system, such as restoring a minimized window, and do not
// count as a visit. The refresh runs on its own; its future is not waited for.
void AiSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Prices are checked about once a day while the user visits this page.
    if (!event->spontaneous() && m_services.pricingSource)
        m_services.pricingSource->refreshIfStale();
}
