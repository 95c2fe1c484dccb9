// SPDX-License-Identifier: MIT
#include "app/ui/palette/palette_argument_prompt.h"

#include "app/ui/components/view_style.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Asks the user for one text argument inside the palette and delivers it through a future. ask()
// opens a promise, sets up the one-line or the multi-line field and returns the future; Enter,
// Run, Cancel and Escape all lead to finish(), which settles it with a text or with nullopt. A set
// m_promise means a question is open. A watcher on the same future notices when the asker cancels.
// Keys are handled first by the event filter on the two fields, then by keyPressEvent() for what
// the focused child leaves.
bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Enter on the number pad carries the keypad modifier, so without the mask it wouldn't count as a
// plain Enter.
Qt::KeyboardModifiers chordModifiers(const QKeyEvent* key)
{
    return key->modifiers() & ~Qt::KeypadModifier;
}

} // namespace

PaletteArgumentPrompt::PaletteArgumentPrompt(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"argumentPrompt"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(8);
    m_title = ViewStyle::label(QString(), u"titleMedium"_s);
    m_title->setObjectName(u"argumentTitle"_s);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    m_caption = ViewStyle::label(QString(), u"labelLarge"_s);
    layout->addWidget(m_caption);

    m_line = new QLineEdit;
    m_line->setObjectName(u"argumentLine"_s);
    m_line->installEventFilter(this);
    layout->addWidget(m_line);
    m_text = new QPlainTextEdit;
    m_text->setObjectName(u"argumentText"_s);
    // Tab leaves the field for the buttons, as everywhere else in the palette.
    m_text->setTabChangesFocus(true);
    m_text->installEventFilter(this);
    layout->addWidget(m_text, 1);
    connect(m_line, &QLineEdit::textChanged, this, &PaletteArgumentPrompt::updateRun);
    connect(m_text, &QPlainTextEdit::textChanged, this, &PaletteArgumentPrompt::updateRun);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(u"Cancel"_s);
    m_cancel->setObjectName(u"argumentCancel"_s);
    m_run = new QPushButton(u"Run"_s);
    m_run->setObjectName(u"argumentRun"_s);
    m_run->setProperty("themeRole", u"filled"_s);
    m_run->setEnabled(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_run);
    layout->addLayout(buttons);
    m_keyHint = ViewStyle::label(QString(), u"bodySmall"_s, u"variant"_s);
    m_keyHint->setObjectName(u"argumentKeys"_s);
    layout->addWidget(m_keyHint);
    // A single line sits at the top; the several lines of an instruction take the height.
    layout->addStretch();
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    connect(m_run, &QPushButton::clicked, this, &PaletteArgumentPrompt::submit);

    // The asker gave up (the palette went away or grew into the full window).
    connect(&m_watcher, &QFutureWatcherBase::canceled, this, [this] {
        m_promise.reset();
        emit closed();
    });
}

PaletteArgumentPrompt::~PaletteArgumentPrompt()
{
    // The palette around is going too: the open question ends cancelled (a promise left
    // unfinished cancels itself), so whoever waits runs nothing.
    m_watcher.disconnect(this);
    m_promise.reset();
}

// One question is open at a time, and the same widgets serve each one, so their texts, visibility
// and focus are set anew on every call.
QFuture<std::optional<QString>> PaletteArgumentPrompt::ask(const QString& title,
                                                           const QString& label,
                                                           const QString& hint, bool multiLine)
{
    // An earlier question still open ends with nullopt, so its asker isn't left waiting. closed()
    // is not emitted for it.
    if (m_promise) {
        m_promise->addResult(std::nullopt);
        m_promise->finish();
    }
    m_promise = std::make_shared<QPromise<std::optional<QString>>>();
    m_promise->start();
    // Watching the new future also lets go of the previous one, so a late cancel of the old
    // question can't close this one.
    m_watcher.setFuture(m_promise->future());

    // Set before field(), argument() and updateRun() are used below, since they choose the field
    // by it.
    m_multiLine = multiLine;
    setAccessibleName(title);
    m_title->setText(title);
    m_caption->setText(label);
    // Both fields are cleared, so text from an earlier question can't come back when the mode
    // changes.
    m_line->clear();
    m_text->clear();
    m_line->setPlaceholderText(hint);
    m_text->setPlaceholderText(hint);
    for (QWidget* field : {static_cast<QWidget*>(m_line), static_cast<QWidget*>(m_text)}) {
        field->setAccessibleName(label);
        field->setAccessibleDescription(hint);
    }
    m_line->setVisible(!multiLine);
    m_text->setVisible(multiLine);
    m_caption->setBuddy(field());
    m_keyHint->setText(multiLine ? u"Enter to run · Shift+Enter for a new line · Esc to go back"_s
                                 : u"Enter to run · Esc to go back"_s);
    // Clearing a field that was already empty sends no change signal, so the Run button is brought
    // up to date by hand.
    updateRun();
    field()->setFocus(Qt::OtherFocusReason);
    return m_promise->future();
}

bool PaletteArgumentPrompt::isAsking() const
{
    return m_promise != nullptr;
}

QString PaletteArgumentPrompt::argument() const
{
    // Surrounding white space is cut: " French " gives "French", and a text of blanks alone counts
    // as empty. Line breaks inside the text stay.
    return (m_multiLine ? m_text->toPlainText() : m_line->text()).trimmed();
}

QWidget* PaletteArgumentPrompt::field() const
{
    return m_multiLine ? static_cast<QWidget*>(m_text) : static_cast<QWidget*>(m_line);
}

void PaletteArgumentPrompt::updateRun()
{
    m_run->setEnabled(!argument().isEmpty());
}

void PaletteArgumentPrompt::submit()
{
    const QString answer = argument();
    // Enter in a field comes here without passing the Run button, so its disabled state alone
    // wouldn't stop an empty answer.
    if (answer.isEmpty())
        return;
    finish(answer);
}

void PaletteArgumentPrompt::finish(std::optional<QString> answer)
{
    // Does nothing once the question has been settled or cancelled, so a second click or key press
    // can't answer twice.
    if (!m_promise)
        return;
    // Taken first: whoever hears the answer may ask again at once.
    const auto promise = std::move(m_promise);
    m_promise.reset();
    // isAsking() is already false by now, and listeners hear of the closing before the asker gets
    // the answer.
    emit closed();
    promise->addResult(std::move(answer));
    promise->finish();
}

bool PaletteArgumentPrompt::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || (watched != m_line && watched != m_text))
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (isEnter(key)) {
        const Qt::KeyboardModifiers modifiers = chordModifiers(key);
        if (watched == m_text && modifiers == Qt::ShiftModifier) {
            // The new line is inserted here because the event is consumed and the field never sees
            // the key.
            m_text->textCursor().insertText(u"\n"_s);
            return true;
        }
        // Enter with other modifiers, such as Ctrl, is swallowed: it neither submits nor reaches
        // the field.
        if (modifiers == Qt::NoModifier)
            submit();
        return true;
    }
    if (key->key() == Qt::Key_Escape && chordModifiers(key) == Qt::NoModifier) {
        finish(std::nullopt);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PaletteArgumentPrompt::keyPressEvent(QKeyEvent* event)
{
    // Every key stops here: none of them is the palette's while the question is open.
    event->accept();
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    if (!isEnter(event) || chordModifiers(event) != Qt::NoModifier)
        return;
    // With the focus on a button Enter presses that button, so Enter on Cancel cancels instead of
    // running the text. A disabled button still uses up the key, and submit() is not reached.
    if (auto* button = qobject_cast<QAbstractButton*>(focusWidget());
        button && isAncestorOf(button)) {
        if (button->isEnabled())
            button->click();
        return;
    }
    submit();
}
