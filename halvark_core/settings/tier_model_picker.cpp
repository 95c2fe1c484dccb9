// SPDX-License-Identifier: MIT
#include "halvark_core/settings/tier_model_picker.h"

#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/settings/cost_untracked_notice.h"
#include "halvark_core/settings/model_listing.h"
#include "halvark_core/settings/model_picker_dialog.h"
#include "halvark_core/settings/provider_settings_rules.h"
#include "halvark_theme/theme_icons.h"

#include <QLabel>
#include <QPainter>
#include <QStyleOptionButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shows the model set for one tier and lets the user pick another. TierModelPicker holds a copy of
// the configuration, and render() turns it into the field's text and the cost notice, again after
// each setConfig() and each change of the catalog. A click opens a dialog whose choice leaves
// through modelChosen; the copy here is not touched, so the field shows the new model only after
// the owner calls setConfig(). ModelFieldButton leaves the button's own text empty and paints its
// value over the styled frame.
constexpr int kSidePadding = 12;
constexpr int kChevron = 18;

} // namespace

ModelFieldButton::ModelFieldButton(QWidget* parent)
    : QPushButton(parent)
{
    setProperty("themeRole", u"fieldButton"_s);
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ModelFieldButton::setValue(const QString& text, bool muted)
{
    m_text = text;
    m_muted = muted;
    // The button's own text stays empty, so this is how a screen reader learns the value. The
    // tooltip gives a model in full, since the painted text may be cut; a prompt needs none.
    setAccessibleDescription(text);
    setToolTip(muted ? QString() : text);
    update();
}

QSize ModelFieldButton::sizeHint() const
{
    // The width does not depend on the text, so a long model name cannot widen the page. A font 16
    // pixels high gives 34, raised to 36; one of 20 gives 38.
    return {240, qMax(36, fontMetrics().height() + 18)};
}

QSize ModelFieldButton::minimumSizeHint() const
{
    return {120, sizeHint().height()};
}

void ModelFieldButton::paintEvent(QPaintEvent* event)
{
    // The frame and its states come from the style sheet; the text is ours, cut to fit.
    QPushButton::paintEvent(event);
    QPainter painter(this);
    const QRect inner = rect().adjusted(kSidePadding, 0, -kSidePadding, 0);
    // In a field of 240 by 36, `inner` runs from x 12 to 227, so the chevron starts at x 209 and y
    // 8. The text box ends 26 pixels before `inner` does, at 201, which leaves 190 pixels before
    // the text is cut.
    const QRect chevron(inner.right() - kChevron, inner.center().y() - kChevron / 2, kChevron,
                        kChevron);
    ThemeIcons::icon(IconName::chevronDown)
        .paint(&painter, chevron, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    const QRect textBox = inner.adjusted(0, 0, -(kChevron + 8), 0);
    painter.setPen(ThemeIcons::color(m_muted ? IconRole::onSurfaceVariant : IconRole::onSurface));
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_text, Qt::ElideRight, textBox.width()));
}

TierModelPicker::TierModelPicker(ModelTier tier, const ModelConfig& config, Services services,
                                 QWidget* parent)
    : QWidget(parent)
    , m_tier(tier)
    , m_config(config)
    , m_services(services)
{
    setObjectName(u"tierPicker_"_s + model_tier::valueName(tier));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QString title = provider_settings::tierTitle(tier);
    auto* label = new QLabel(title);
    label->setProperty("textStyle", u"labelLarge"_s);
    label->setTextFormat(Qt::PlainText);
    column->addWidget(label);
    m_field = new ModelFieldButton;
    m_field->setObjectName(u"modelField_"_s + model_tier::valueName(tier));
    m_field->setAccessibleName(title);
    label->setBuddy(m_field);
    column->addWidget(m_field);
    m_notice = new CostUntrackedNotice;
    column->addWidget(m_notice);

    connect(m_field, &QPushButton::clicked, this, &TierModelPicker::openPicker);
    // Prices that load or arrive with a listing take the notice away at once.
    connect(&m_services.catalog, &PricingCatalog::changed, this, &TierModelPicker::render);
    render();
}

void TierModelPicker::setConfig(const ModelConfig& config)
{
    m_config = config;
    render();
}

void TierModelPicker::render()
{
    const std::optional<QString> model = m_config.modelFor(m_tier);
    // A name made only of spaces counts as no model: the field shows the muted prompt and the
    // notice stays hidden.
    const bool shown = model && !model->trimmed().isEmpty();
    m_field->setValue(shown ? *model : QString::fromUtf16(provider_settings::kSelectModel), !shown);
    // `shown` has to come first, as it keeps `*model` from being read when the tier has no model.
    m_notice->setVisible(shown && !provider_settings::isCostTracked(m_services.catalog,
                                                                    m_config.activeProvider, *model,
                                                                    m_config.group));
}

void TierModelPicker::openPicker()
{
    // One picker at a time; a closed one may still wait for its deletion.
    if (m_picker && m_picker->isVisible())
        return;
    const model_listing::Request request = model_listing::requestFor(m_config);
    // A local copy, so that the listing function captures no `this` and can be called without the
    // picker. The services it refers to must still outlive the dialog.
    Services services = m_services;
    auto listing = [request, services](bool force) {
        return model_listing::list(request, force, services.keys, services.discovery,
                                   services.catalog);
    };
    ModelPickerDialog::Options options{m_config.activeProvider, m_tier, m_config.group,
                                       m_config.modelFor(m_tier)};
    // The parent is the window, not this picker, so the dialog may outlive the picker; the
    // connection below then ends with the picker.
    auto* dialog = new ModelPickerDialog(options, listing, m_services.catalog, window());
    m_picker = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const ModelTier tier = m_tier;
    connect(dialog, &QDialog::finished, this, [this, tier, dialog] {
        // Nothing chosen: cancelled, nothing changes.
        if (dialog->outcome())
            emit modelChosen(tier, dialog->outcome()->modelId);
        // Done after a cancel too, so keyboard users carry on from the field they opened.
        m_field->setFocus(Qt::OtherFocusReason);
    });
    // open() returns at once; the choice arrives through the finished signal.
    m_picker->open();
}
