// SPDX-License-Identifier: MIT
#include "app/ui/palette/transform_argument_dialog.h"

#include <QDialogButtonBox>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

// Builds a small modal prompt for one line of text and offers it as a future. ask() opens the
// dialog without blocking and returns at once; the finished signal later settles the promise with
// the trimmed text or with none. Accepting goes through submit(), which refuses blank text, and a
// cancelled future is turned into a reject.
TransformArgumentDialog::TransformArgumentDialog(const QString& title, const QString& label,
                                                 const QString& hint, QWidget* parent)
    : ButtonDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(label);
    m_field = new QLineEdit;
    m_field->setPlaceholderText(hint);
    caption->setBuddy(m_field);
    layout->addWidget(caption);
    layout->addWidget(m_field);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    m_run = buttons->addButton(u"Run"_s, QDialogButtonBox::AcceptRole);
    m_run->setEnabled(false);
    layout->addWidget(buttons);
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_run->setEnabled(!text.trimmed().isEmpty()); });
    connect(m_field, &QLineEdit::returnPressed, this, &TransformArgumentDialog::submit);
    connect(buttons, &QDialogButtonBox::accepted, this, &TransformArgumentDialog::submit);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_field->setFocus();
}

QString TransformArgumentDialog::argument() const
{
    return m_field->text().trimmed();
}

// Return in the field arrives here even while "Run" is disabled, so the blank check is repeated.
void TransformArgumentDialog::submit()
{
    if (argument().isEmpty())
        return;
    accept();
}

QFuture<std::optional<QString>> TransformArgumentDialog::ask(QWidget* parent, const QString& hint,
                                                             const QString& label,
                                                             const QString& title)
{
    // QPromise can't be copied, so the handler below shares ownership of it and keeps it alive
    // after ask() has returned.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto* dialog = new TransformArgumentDialog(title, label, hint, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Runs for both accept and reject, before the dialog deletes itself, so the field can still be
    // read.
    connect(dialog, &QDialog::finished, dialog, [promise, dialog](int result) {
        promise->addResult(result == QDialog::Accepted ? std::optional(dialog->argument())
                                                       : std::nullopt);
        promise->finish();
    });
    // The asker cancels the future when its screen ends: the prompt goes with it.
    auto* watcher = new QFutureWatcher<std::optional<QString>>(dialog);
    // Connected before setFuture() so that no cancellation is missed. The watcher is the dialog's
    // child and goes with it.
    connect(watcher, &QFutureWatcherBase::canceled, dialog, &QDialog::reject);
    watcher->setFuture(promise->future());
    dialog->open();
    return promise->future();
}
