// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/settings/button_dialog.h"

#include <QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedLayout;

// "Add language": a search field and the catalogue's languages not yet chosen; choosing
// one (click, or Enter on it; Enter in the search field takes the first) closes the dialog
// with its code.
class LanguagePickerDialog : public ButtonDialog {
    Q_OBJECT

public:
    explicit LanguagePickerDialog(QStringList chosen, QWidget* parent = nullptr);

    const std::optional<QString>& chosenCode() const { return m_code; }
    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QLabel* emptyText() const { return m_empty; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void choose(const QString& code);

    QStringList m_chosen;
    std::optional<QString> m_code;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QStackedLayout* m_results = nullptr;
};
