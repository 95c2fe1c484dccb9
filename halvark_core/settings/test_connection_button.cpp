// SPDX-License-Identifier: MIT
#include "halvark_core/settings/test_connection_button.h"

#include "halvark_core/settings/busy_indicator.h"
#include "halvark_core/settings/provider_settings_rules.h"
#include "halvark_core/settings/settings_widgets.h"
#include "halvark_theme/theme_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Runs a connection check on demand and shows its outcome under the button. The state is just
// `m_testing` and `m_result`: test() changes them and calls render(), which derives the button,
// the ring and the result row from them, so any new change of state must end in render() too. The
// check's answer arrives later through a future. `services` holds references, so the key store,
// discovery service and catalog must outlive the widget.
TestConnectionButton::TestConnectionButton(const ModelConfig& config, Services services,
                                           QWidget* parent)
    : QWidget(parent)
    , m_config(config)
    , m_services(services)
{
    setObjectName(u"testConnection"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_button = settings_widgets::outlinedButton(
        IconName::networkCheck, QString::fromUtf16(provider_settings::kTestConnection));
    m_button->setObjectName(u"testConnectionButton"_s);
    row->addWidget(m_button);
    m_progress = new BusyIndicator(16);
    row->addWidget(m_progress);
    row->addStretch();
    column->addLayout(row);

    m_resultRow = new QWidget;
    auto* result = new QHBoxLayout(m_resultRow);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(6);
    m_resultIcon = new QLabel;
    result->addWidget(m_resultIcon, 0, Qt::AlignTop);
    m_resultText = new QLabel;
    m_resultText->setObjectName(u"testResult"_s);
    m_resultText->setProperty("textStyle", u"bodySmall"_s);
    m_resultText->setTextFormat(Qt::PlainText);
    m_resultText->setWordWrap(true);
    m_resultText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result->addWidget(m_resultText, 1);
    column->addWidget(m_resultRow);

    connect(m_button, &QPushButton::clicked, this, &TestConnectionButton::test);
    render();
}

void TestConnectionButton::test()
{
    // The disabled button stops clicks during a run, but test() is public and can be called
    // directly.
    if (m_testing)
        return;
    // The run's number goes into the continuation, which drops an answer whose number is no longer
    // the current one.
    const quint64 generation = ++m_generation;
    m_testing = true;
    // Clearing the last outcome first makes render() hide the result row while the new check runs.
    m_result.reset();
    render();
    // With `this` as context the continuation runs in the widget's thread, and not at all once the
    // widget is destroyed, so it can use the members.
    model_listing::testConnection(m_config, m_services.keys, m_services.discovery,
                                  m_services.catalog)
        .then(this, [this, generation](const model_listing::TestResult& result) {
            if (generation != m_generation)
                return;
            m_testing = false;
            m_result = result;
            render();
        });
}

void TestConnectionButton::render()
{
    m_button->setEnabled(!m_testing);
    // The turning ring takes the signal icon's place while the test runs.
    m_button->setIcon(m_testing ? QIcon()
                                : ThemeIcons::icon(IconName::networkCheck, IconRole::primary));
    m_button->setText(QString::fromUtf16(m_testing ? provider_settings::kTesting
                                                   : provider_settings::kTestConnection));
    m_progress->setVisible(m_testing);
    m_resultRow->setVisible(m_result.has_value());
    if (!m_result)
        return;
    const bool success = m_result->success;
    m_resultIcon->setPixmap(ThemeIcons::icon(success ? IconName::checkCircle : IconName::error,
                                             success ? IconRole::primary : IconRole::error)
                                .pixmap(16, 16));
    m_resultText->setText(m_result->message);
    m_resultText->setProperty("textTone", success ? u"primary"_s : u"error"_s);
    // Style rules that match on a property are not looked up again when it changes; without this
    // pair the text would keep the colour of the previous outcome.
    m_resultText->style()->unpolish(m_resultText);
    m_resultText->style()->polish(m_resultText);
    // The outcome goes on the button as well, where a screen reader meets it without moving to the
    // result line.
    m_button->setAccessibleDescription(m_result->message);
}
