// SPDX-License-Identifier: MIT
#include "app/ui/preferences/language_picker_dialog.h"

#include "app/ui/models/preset_editor_rules.h"
#include "halvark_core/settings/settings_widgets.h"
#include "halvark_theme/theme_icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Lets the user search for a language and pick one, leaving out what the caller has already
// chosen. Typing in the search field calls render(), which refills the list, while a click, an
// activation or Enter ends in choose(), which stores the code and accepts the dialog. Cancel
// rejects without storing a code. The event filter joins the two widgets for the keyboard, so
// Enter in the search field takes the list's current row.
LanguagePickerDialog::LanguagePickerDialog(QStringList chosen, QWidget* parent)
    : ButtonDialog(parent)
    , m_chosen(std::move(chosen))
{
    setObjectName(u"languagePicker"_s);
    setWindowTitle(u"Add language"_s);
    setAccessibleName(u"Add language"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* title = new QLabel(u"Add language"_s);
    title->setProperty("textStyle", u"titleMedium"_s);
    layout->addWidget(title);

    auto* content = new QWidget;
    content->setFixedSize(360, 420);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit;
    m_search->setObjectName(u"languageSearch"_s);
    m_search->setAccessibleName(u"Search languages"_s);
    m_search->setPlaceholderText(u"Search languages…"_s);
    m_search->addAction(ThemeIcons::icon(IconName::search), QLineEdit::LeadingPosition);
    m_search->installEventFilter(this);
    column->addWidget(m_search);
    m_results = new QStackedLayout;
    auto* results = m_results;
    m_list = new QListWidget;
    m_list->setObjectName(u"languageList"_s);
    m_list->setAccessibleName(u"Languages"_s);
    m_list->setUniformItemSizes(true);
    m_list->installEventFilter(this);
    results->addWidget(m_list);
    m_empty = new QLabel(u"No matching languages"_s);
    m_empty->setObjectName(u"noMatchingLanguages"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("textTone", u"variant"_s);
    results->addWidget(m_empty);
    column->addLayout(results, 1);
    layout->addWidget(content);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = settings_widgets::textButton(u"Cancel"_s);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_search, &QLineEdit::textChanged, this, &LanguagePickerDialog::render);
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { choose(item->data(Qt::UserRole).toString()); });
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(item->data(Qt::UserRole).toString()); });
    render();
    m_search->setFocus();
}

// Runs once from the constructor and again on each change of the search text, building the list
// anew from m_chosen and that text.
void LanguagePickerDialog::render()
{
    m_list->clear();
    for (const Language& language :
         preset_editor_rules::pickableLanguages(m_chosen, m_search->text())) {
        // An englishName "German" with the nativeName "Deutsch" gives two lines; where both are
        // the same, the name stands once.
        const bool twoNames = language.englishName != language.nativeName;
        auto* item = new QListWidgetItem(
            twoNames ? language.englishName + u'\n' + language.nativeName : language.englishName);
        // choose() gets the code from here, so the visible text can change freely.
        item->setData(Qt::UserRole, language.code);
        item->setData(Qt::AccessibleTextRole, language.displayLabel());
        m_list->addItem(item);
    }
    const bool empty = m_list->count() == 0;
    // The cast gives both branches a common type, as QLabel and QListWidget pointers do not
    // convert to each other.
    m_results->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_list);
    // Keeps the first match current after each keystroke, so Enter in the search field picks it at
    // once.
    if (!empty)
        m_list->setCurrentRow(0);
}

void LanguagePickerDialog::choose(const QString& code)
{
    // One choice per opening: with single-click activation a click is also an activation.
    if (m_code)
        return;
    // Set before accept(), whose signals may lead a listener to read the code, and so that a
    // second call finds it set and stops above.
    m_code = code;
    accept();
}

// Handles keys for the search field and the list before they do. Enter is consumed even with no
// current item, so that it does not travel on to the dialog, where it could press a default
// button.
bool LanguagePickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == m_search && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (QListWidgetItem* item = m_list->currentItem())
                choose(item->data(Qt::UserRole).toString());
            return true;
        }
        // Down moves from the search field into the list, but only if there are results; otherwise
        // the field keeps the key and the focus.
        if (watched == m_search && key == Qt::Key_Down && m_list->count() > 0) {
            m_list->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Consumed here, so Enter in the list chooses once and does not also reach the list's own
        // activation.
        if (watched == m_list && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (QListWidgetItem* item = m_list->currentItem())
                choose(item->data(Qt::UserRole).toString());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
