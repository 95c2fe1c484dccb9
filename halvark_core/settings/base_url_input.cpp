// SPDX-License-Identifier: MIT
#include "halvark_core/settings/base_url_input.h"

#include "halvark_core/settings/provider_settings_rules.h"
#include "halvark_core/settings/settings_trace.h"
#include "halvark_core/settings/settings_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Edits the server address of the active provider and hands a valid one out as a whole new
// configuration through changeRequested, without storing it here. Typing sets m_changed, which
// enables the save button and makes setConfig() leave the text alone; Enter and the button both
// lead to save(). The text of the error label is the only record of a refused address, and
// render() works out the rest from it, so render() has to follow each change to that text or to
// m_changed.
BaseUrlInput::BaseUrlInput(const ModelConfig& config, QWidget* parent)
    : QWidget(parent)
    , m_config(config)
{
    setObjectName(u"baseUrlInput"_s);
    const AiProvider provider = config.activeProvider;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QString title = QString::fromUtf16(provider_settings::kServerUrl);
    auto* label = new QLabel(title);
    label->setProperty("textStyle", u"labelLarge"_s);
    label->setTextFormat(Qt::PlainText);
    column->addWidget(label);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    m_field = new QLineEdit(config.baseUrlOverride().value_or(QString()));
    m_field->setObjectName(u"baseUrlField"_s);
    m_field->setAccessibleName(title);
    m_field->setPlaceholderText(provider_settings::baseUrlPlaceholder(provider));
    m_field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    label->setBuddy(m_field);
    row->addWidget(m_field, 1);
    m_save = settings_widgets::iconButton(IconName::save, u"Save"_s);
    m_save->setObjectName(u"saveBaseUrl"_s);
    row->addWidget(m_save);
    column->addLayout(row);
    m_error = settings_widgets::errorText();
    m_error->setObjectName(u"baseUrlError"_s);
    column->addWidget(m_error);
    m_help = settings_widgets::explanation(provider_settings::baseUrlHelp(provider));
    m_help->setObjectName(u"baseUrlHelp"_s);
    column->addWidget(m_help);

    connect(m_field, &QLineEdit::textEdited, this, [this] {
        m_changed = true;
        m_error->clear();
        render();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &BaseUrlInput::save);
    connect(m_save, &QToolButton::clicked, this, &BaseUrlInput::save);
    render();
}

void BaseUrlInput::setConfig(const ModelConfig& config)
{
    // Taken over even while typing is unsaved, so that a later save changes the newest
    // configuration and not an outdated one.
    m_config = config;
    if (!m_changed)
        m_field->setText(config.baseUrlOverride().value_or(QString()));
    render();
}

void BaseUrlInput::save()
{
    // A refused address leaves m_changed as it was, so edited text can be corrected and saved
    // again and setConfig() still does not overwrite it.
    if (const auto problem = provider_settings::baseUrlProblem(m_field->text())) {
        m_error->setText(*problem);
        render();
        return;
    }
    m_changed = false;
    m_error->clear();
    const ModelConfig changed = m_config.withBaseUrl(m_field->text());
    // Shows the address as the configuration holds it, or a blank field when there is no override.
    // setText() does not emit textEdited, so m_changed stays false.
    m_field->setText(changed.baseUrlOverride().value_or(QString()));
    render();
    settings_trace::step(u"server address saved"_s);
    emit changeRequested(changed);
}

void BaseUrlInput::render()
{
    m_save->setEnabled(m_changed);
    m_error->setVisible(!m_error->text().isEmpty());
    const bool problem = !m_error->text().isEmpty();
    // Qt does not restyle a widget when a dynamic property changes, hence the unpolish and polish,
    // done only when the value flips.
    if (m_field->property("problem").toBool() != problem) {
        m_field->setProperty("problem", problem);
        m_field->style()->unpolish(m_field);
        m_field->style()->polish(m_field);
    }
    m_field->setAccessibleDescription(m_error->text().isEmpty() ? m_help->text() : m_error->text());
}
