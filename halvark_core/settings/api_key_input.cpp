// SPDX-License-Identifier: MIT
#include "halvark_core/settings/api_key_input.h"

#include "app/core/exception_text.h"
#include "halvark_core/api_keys/api_key_store.h"
#include "halvark_core/settings/busy_indicator.h"
#include "halvark_core/settings/provider_settings_rules.h"
#include "halvark_core/settings/settings_trace.h"
#include "halvark_core/settings/settings_widgets.h"
#include "halvark_theme/theme_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The keyring's own message (KeyStoreError), which never holds the key.
QString keyringMessage(const std::exception_ptr& error)
{
    // An exception_ptr reveals its type only when rethrown. The specific handler comes first; the
    // second gives a message for any other exception.
    try {
        std::rethrow_exception(error);
    } catch (const KeyStoreError& failure) {
        return failure.message();
    } catch (...) {
        return u"The system keyring failed: "_s + exceptionText(std::current_exception());
    }
}

} // namespace

// The handlers change the state flags (loading, busy, changed, saved, problem) and then call
// render(), which derives the widgets' look from them. A new flag that affects the display belongs
// in render() too.
ApiKeyInput::ApiKeyInput(AiProvider provider, ApiKeyStore& keys, QWidget* parent)
    : QWidget(parent)
    , m_provider(provider)
    , m_keys(keys)
{
    setObjectName(u"apiKeyInput"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_label = new QLabel;
    m_label->setProperty("textStyle", u"labelLarge"_s);
    // Plain text keeps Qt from taking anything in the label for rich text markup.
    m_label->setTextFormat(Qt::PlainText);
    column->addWidget(m_label);

    // While the keyring answers, a progress indicator stands in the field's place.
    m_progressBox = new QWidget;
    m_progressBox->setFixedHeight(48);
    auto* progressLayout = new QHBoxLayout(m_progressBox);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    m_progress = new BusyIndicator(20);
    progressLayout->addWidget(m_progress, 0, Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(m_progressBox);

    m_fieldRow = new QWidget;
    auto* row = new QHBoxLayout(m_fieldRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_field = new QLineEdit;
    m_field->setObjectName(u"apiKeyField"_s);
    m_field->setEchoMode(QLineEdit::Password);
    // Never offered to input methods, never kept in their history.
    m_field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                 Qt::ImhHiddenText);
    m_field->setContextMenuPolicy(Qt::NoContextMenu);
    row->addWidget(m_field, 1);
    // Beside the field rather than in it, so the keyboard reaches it too.
    m_eye = settings_widgets::iconButton(IconName::visibilityOff, u"Show key"_s);
    m_eye->setObjectName(u"showKey"_s);
    m_eye->setCheckable(true);
    row->addWidget(m_eye);
    m_save = settings_widgets::iconButton(IconName::save, u"Save"_s);
    m_save->setObjectName(u"saveKey"_s);
    row->addWidget(m_save);
    m_clear = settings_widgets::iconButton(IconName::remove, u"Clear"_s);
    m_clear->setObjectName(u"clearKey"_s);
    m_clear->setIcon(ThemeIcons::icon(IconName::remove, IconRole::error));
    row->addWidget(m_clear);
    column->addWidget(m_fieldRow);

    m_status = new QLabel;
    m_status->setObjectName(u"apiKeyStatus"_s);
    m_status->setProperty("textStyle", u"bodySmall"_s);
    // The status can carry the keyring's own error text, so markup in it must show literally.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    // textEdited fires for the user's edits but not for setText(), so a key loaded from the
    // keyring does not count as a change to save.
    connect(m_field, &QLineEdit::textEdited, this, [this] {
        m_changed = true;
        m_saved = false;
        m_problem.reset();
        render();
    });
    // Whatever puts text in the field (typing, a paste, the load) decides the bin.
    connect(m_field, &QLineEdit::textChanged, this,
            [this] { m_clear->setEnabled(!m_field->text().isEmpty() && !m_busy); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (m_changed)
            save();
    });
    connect(m_eye, &QToolButton::clicked, this, [this] {
        m_obscured = !m_obscured;
        render();
    });
    connect(m_save, &QToolButton::clicked, this, &ApiKeyInput::save);
    connect(m_clear, &QToolButton::clicked, this, &ApiKeyInput::clear);
    // Comes last because load() calls render() at once, and render() touches the widgets created
    // above.
    load();
}

// Naming the current provider again does nothing, so text typed but not saved survives it.
void ApiKeyInput::setProvider(AiProvider provider)
{
    if (provider == m_provider)
        return;
    m_provider = provider;
    load();
}

void ApiKeyInput::load()
{
    // Each load takes a new number, and an answer with an older one is dropped. If the load for
    // one provider took 5 and a switch to another took 6, the late answer to 5 cannot fill the
    // second provider's field.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_problem.reset();
    // Emptied before the read, so the previous provider's key does not stay under the new label.
    m_field->clear();
    render();
    QFuture<std::optional<QString>> read;
    // An exception thrown by the call itself becomes a failed future, so both kinds of failure end
    // in onFailed() below.
    try {
        read = m_keys.getKey(m_provider);
    } catch (...) {
        read = QtFuture::makeExceptionalFuture<std::optional<QString>>(std::current_exception());
    }
    // With this widget as the context, the handlers run in its thread and are not called once it
    // is destroyed.
    read.then(this,
              [this, generation](const std::optional<QString>& key) {
                  if (generation != m_generation)
                      return;
                  // A provider without an entry gives an empty field, not an error.
                  m_field->setText(key.value_or(QString()));
                  m_loading = false;
                  m_changed = false;
                  m_saved = false;
                  render();
              })
        .onFailed(this, [this, generation] {
            if (generation != m_generation)
                return;
            // The field row returns after a failed read as well, empty and with the reason below
            // it, so a key can still be typed.
            m_loading = false;
            m_changed = false;
            m_saved = false;
            m_problem = keyringMessage(std::current_exception());
            render();
        });
}

void ApiKeyInput::save()
{
    if (!m_changed || m_busy)
        return;
    // A problem found here stops the save before the keyring is asked; the text stays and still
    // counts as changed, so it can be corrected.
    const provider_settings::KeyEntry entry = provider_settings::keyFromField(m_field->text());
    if (entry.problem) {
        m_problem = entry.problem;
        render();
        return;
    }
    // Taken without counting up: only load() advances the number, so a switch of provider during
    // the write makes this answer stale.
    const quint64 generation = m_generation;
    m_busy = true;
    m_problem.reset();
    render();
    QFuture<void> written;
    try {
        // Saving an emptied field deletes the entry instead of storing an empty key.
        written = entry.key.isEmpty() ? m_keys.clearKey(m_provider)
                                      : m_keys.setKey(m_provider, entry.key);
    } catch (...) {
        written = QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
    const QString stored = entry.key;
    written
        .then(this,
              [this, generation, stored] {
                  // Reset before the check for a stale answer, because the flag serves every
                  // provider: left set, it would make save() and clear() return at once from then
                  // on.
                  m_busy = false;
                  if (generation != m_generation)
                      return;
                  // The field shows what was stored: the key without its stray white space.
                  if (m_field->text() != stored)
                      m_field->setText(stored);
                  m_changed = false;
                  m_saved = true;
                  settings_trace::step(stored.isEmpty() ? u"API key removed"_s
                                                        : u"API key saved"_s);
                  render();
                  // Sent last, when the flags and the field already show the new state.
                  emit keyChanged();
              })
        .onFailed(this, [this, generation] {
            m_busy = false;
            if (generation != m_generation)
                return;
            // The typed key stays in the field (and nowhere else) for another try.
            failed(keyringMessage(std::current_exception()));
        });
}

// Needs no edit first, unlike save(): it deletes the stored entry even if the field holds text
// that was never saved.
void ApiKeyInput::clear()
{
    if (m_busy)
        return;
    const quint64 generation = m_generation;
    m_busy = true;
    m_problem.reset();
    render();
    QFuture<void> removed;
    try {
        removed = m_keys.clearKey(m_provider);
    } catch (...) {
        removed = QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
    removed
        .then(this,
              [this, generation] {
                  m_busy = false;
                  if (generation != m_generation)
                      return;
                  // Emptied only after the keyring has confirmed, so a failed removal leaves the
                  // text in place.
                  m_field->clear();
                  m_changed = false;
                  m_saved = false;
                  render();
                  emit keyChanged();
              })
        .onFailed(this, [this, generation] {
            m_busy = false;
            if (generation != m_generation)
                return;
            failed(keyringMessage(std::current_exception()));
        });
}

// Leaves m_changed alone, so after a failed save the button stays enabled for another try.
void ApiKeyInput::failed(const QString& message)
{
    settings_trace::step(u"keyring failed: "_s + message);
    m_saved = false;
    m_problem = message;
    render();
}

void ApiKeyInput::render()
{
    const AiProviderInfo& info = ai_provider::info(m_provider);
    m_label->setText(provider_settings::apiKeyLabel(m_provider));
    m_field->setPlaceholderText(provider_settings::apiKeyPlaceholder(m_provider));
    m_field->setAccessibleName(provider_settings::apiKeyLabel(m_provider));
    // Exactly one of the indicator and the field row is visible.
    m_progressBox->setVisible(m_loading);
    m_fieldRow->setVisible(!m_loading);
    m_field->setEchoMode(m_obscured ? QLineEdit::Password : QLineEdit::Normal);
    // A crossed eye while the key is hidden: press to show it.
    m_eye->setIcon(ThemeIcons::icon(m_obscured ? IconName::visibilityOff : IconName::visibility));
    const QString eyeName = m_obscured ? u"Show key"_s : u"Hide key"_s;
    m_eye->setToolTip(eyeName);
    m_eye->setAccessibleName(eyeName);
    // The button toggles itself on a click; setting it from m_obscured keeps the two in step.
    m_eye->setChecked(!m_obscured);
    // An emptied field can be saved too, since that removes the key.
    m_save->setEnabled(m_changed && !m_busy);
    m_clear->setEnabled(!m_field->text().isEmpty() && !m_busy);

    // A problem outranks the saved notice, which outranks the hint that the key is optional. After
    // a save for a provider that needs no key, the notice shows until the next edit, then the hint
    // returns.
    QString status;
    QString tone = u"variant"_s;
    if (m_problem) {
        status = *m_problem;
        tone = u"error"_s;
    } else if (m_saved) {
        status = QString::fromUtf16(provider_settings::kKeySaved);
        tone = u"primary"_s;
    } else if (!info.requiresApiKey) {
        status = QString::fromUtf16(provider_settings::kOptionalKey);
    }
    m_status->setText(status);
    m_status->setProperty("textTone", tone);
    // A style sheet does not look at a changed dynamic property again by itself; without this pair
    // the label would keep the previous tone.
    m_status->style()->unpolish(m_status);
    m_status->style()->polish(m_status);
    // A hidden label takes no room in the column, so an empty status leaves no gap.
    m_status->setVisible(!status.isEmpty());
    m_field->setAccessibleDescription(status);
}
