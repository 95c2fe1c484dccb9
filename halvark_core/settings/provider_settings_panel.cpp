// SPDX-License-Identifier: MIT
#include "halvark_core/settings/provider_settings_panel.h"

#include "halvark_core/settings/api_key_input.h"
#include "halvark_core/settings/base_url_input.h"
#include "halvark_core/settings/provider_settings_rules.h"
#include "halvark_core/settings/test_connection_button.h"
#include "halvark_core/settings/tier_model_picker.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds the provider drop-down and, below it, the parts that belong to the chosen provider. Data
// goes round in a circle: a choice leaves through changeRequested as a changed copy of the
// configuration, and m_config moves on only when setConfig is called. setConfig then hands the new
// configuration to the existing parts or, for another provider, has buildProviderParts replace
// them. Pointers to the parts are therefore good only until the next rebuild, and the key and
// address fields exist only for providers that take them.
constexpr int kGroupGap = 24;

} // namespace

// The services are kept as references, so all three must outlive the panel.
ProviderSettingsPanel::ProviderSettingsPanel(const ModelConfig& config, Services services,
                                             QWidget* parent)
    : QWidget(parent)
    , m_config(config)
    , m_services(services)
{
    setObjectName(u"providerSettingsPanel"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QString title = QString::fromUtf16(provider_settings::kProviderLabel);
    auto* label = new QLabel(title);
    label->setProperty("textStyle", u"labelLarge"_s);
    label->setTextFormat(Qt::PlainText);
    column->addWidget(label);
    m_providerBox = new QComboBox;
    m_providerBox->setObjectName(u"providerBox"_s);
    m_providerBox->setAccessibleName(title);
    m_providerBox->setMinimumWidth(280);
    m_providerBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (const AiProvider provider : ai_provider::all())
        m_providerBox->addItem(ai_provider::displayName(provider), int(provider));
    label->setBuddy(m_providerBox);
    column->addWidget(m_providerBox);
    // The layout adds its own 6 pixels as well, so a spacer of 24 - 6 = 18 makes the gap 24 in
    // all.
    column->addSpacing(kGroupGap - column->spacing());

    // One container holds the replaceable parts, so a rebuild can empty its layout without
    // touching the drop-down.
    m_parts = new QWidget;
    m_partsLayout = new QVBoxLayout(m_parts);
    m_partsLayout->setContentsMargins(0, 0, 0, 0);
    m_partsLayout->setSpacing(kGroupGap);
    column->addWidget(m_parts);

    // activated comes only from the user, so the setCurrentIndex in buildProviderParts does not
    // send a request back. Picking the provider already in use asks for nothing.
    connect(m_providerBox, &QComboBox::activated, this, [this](int index) {
        const auto provider = AiProvider(m_providerBox->itemData(index).toInt());
        if (provider != m_config.activeProvider)
            emit changeRequested(m_config.withProvider(provider));
    });
    buildProviderParts();
}

// m_tiers is filled in the order of model_tier::all(), so a position there is a position here. A
// tier that is not found gives -1, for which value() returns a null pointer.
TierModelPicker* ProviderSettingsPanel::tierPicker(ModelTier tier) const
{
    return m_tiers.value(model_tier::all().indexOf(tier));
}

void ProviderSettingsPanel::setConfig(const ModelConfig& config)
{
    // Compared before m_config is overwritten; the rebuild comes after that, because it reads the
    // provider from m_config.
    const bool otherProvider = config.activeProvider != m_config.activeProvider;
    m_config = config;
    if (otherProvider) {
        buildProviderParts();
        return;
    }
    // With the same provider the parts stay and are only updated. The key field is left out: it
    // was built from the provider, not from the configuration.
    for (TierModelPicker* picker : m_tiers)
        picker->setConfig(config);
    if (m_baseUrl)
        m_baseUrl->setConfig(config);
    m_test->setConfig(config);
}

void ProviderSettingsPanel::forgetUnsaved()
{
    buildProviderParts();
}

void ProviderSettingsPanel::buildProviderParts()
{
    const AiProvider provider = m_config.activeProvider;
    m_providerBox->setCurrentIndex(m_providerBox->findData(int(provider)));
    // Everything below the drop-down starts afresh for the new provider.
    // Later, not now: the change may come from a signal of one of them.
    while (QLayoutItem* item = m_partsLayout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Detached at once, since deleteLater keeps it alive for now: as a child of m_parts it
            // would still turn up in the tab order search below.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        // The layout item taken out is ours to free, and it does not own its widget, so the two
        // are deleted separately.
        delete item;
    }
    // These point to widgets that now wait for deletion. The two fields may not be made again
    // below, and null then means that the provider has none.
    m_tiers.clear();
    m_keyInput = nullptr;
    m_baseUrl = nullptr;

    const AiProviderInfo& info = ai_provider::info(provider);
    if (info.acceptsApiKey) {
        m_keyInput = new ApiKeyInput(provider, m_services.keys);
        m_partsLayout->addWidget(m_keyInput);
    }
    if (info.allowsBaseUrl) {
        m_baseUrl = new BaseUrlInput(m_config);
        connect(m_baseUrl, &BaseUrlInput::changeRequested, this,
                &ProviderSettingsPanel::changeRequested);
        m_partsLayout->addWidget(m_baseUrl);
    }
    // The models listed depend on the key and the server: those come first.
    auto* tiers = new QWidget;
    auto* tierColumn = new QVBoxLayout(tiers);
    tierColumn->setContentsMargins(0, 0, 0, 0);
    tierColumn->setSpacing(16);
    for (const ModelTier tier : model_tier::all()) {
        auto* picker = new TierModelPicker(
            tier, m_config, {m_services.keys, m_services.discovery, m_services.catalog});
        // m_config is read when the signal comes, so a choice builds on the configuration of that
        // moment, not on the one the picker was made with.
        connect(picker, &TierModelPicker::modelChosen, this,
                [this](ModelTier chosenTier, const std::optional<QString>& modelId) {
                    emit changeRequested(m_config.withModel(chosenTier, modelId));
                });
        tierColumn->addWidget(picker);
        m_tiers.append(picker);
    }
    m_partsLayout->addWidget(tiers);
    m_test = new TestConnectionButton(m_config,
                                      {m_services.keys, m_services.discovery, m_services.catalog});
    m_partsLayout->addWidget(m_test);
    // The keyboard goes from the drop-down through the parts in the order they show.
    QWidget* previous = m_providerBox;
    // findChildren lists the widgets in the order they were added, a parent before its own
    // children, so the building order above must match the order on screen. Widgets without tab
    // focus, such as plain labels, are skipped.
    for (QWidget* widget : m_parts->findChildren<QWidget*>()) {
        if (widget->focusPolicy() & Qt::TabFocus) {
            setTabOrder(previous, widget);
            previous = widget;
        }
    }
}
