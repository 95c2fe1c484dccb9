// SPDX-License-Identifier: MIT
#include "app/ui/components/alert_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds the alert as one column: icon, title, content, then the row of actions. The constructor
// creates the empty content and action layouts, and later calls append to them, so call order is
// display order within each. A click on an action records its answer and closes the dialog.
constexpr int kIconSize = 24;

} // namespace

AlertDialog::AlertDialog(const QString& title, int contentWidth, QWidget* parent)
    : ButtonDialog(parent)
    , m_contentWidth(contentWidth)
{
    setObjectName(u"alertDialog"_s);
    setWindowTitle(title);
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);

    m_icon = new QLabel;
    m_icon->setObjectName(u"alertIcon"_s);
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_icon->hide();
    layout->addWidget(m_icon, 0, Qt::AlignLeft);

    m_title = new QLabel(title);
    m_title->setObjectName(u"alertTitle"_s);
    m_title->setProperty("textStyle", u"titleLarge"_s);
    m_title->setWordWrap(true);
    // A fixed width lets the wrapped title settle on a definite height.
    m_title->setFixedWidth(contentWidth);
    layout->addWidget(m_title);

    // A layout of its own keeps content added later between the title and the actions.
    m_content = new QVBoxLayout;
    m_content->setSpacing(12);
    layout->addLayout(m_content);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    // The stretch comes first and takes the spare width, which pushes every button added after it
    // to the right.
    m_actions->addStretch();
    layout->addSpacing(8);
    layout->addLayout(m_actions);
    // Holds the dialog at the layout's size hint, so it follows added content and cannot be
    // resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AlertDialog::setIcon(const QIcon& icon)
{
    // A null icon hides the label again, and a hidden label takes no room in the layout.
    m_icon->setPixmap(icon.pixmap(kIconSize, kIconSize));
    m_icon->setVisible(!icon.isNull());
}

QLabel* AlertDialog::addText(const QString& text, bool smallAndMuted)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFixedWidth(m_contentWidth);
    // Markup in the text is shown literally instead of being detected and rendered.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", smallAndMuted ? u"bodySmall"_s : u"bodyMedium"_s);
    if (smallAndMuted)
        label->setProperty("textTone", u"variant"_s);
    m_content->addWidget(label);
    return label;
}

void AlertDialog::addContent(QWidget* widget)
{
    widget->setFixedWidth(m_contentWidth);
    m_content->addWidget(widget);
}

QPushButton* AlertDialog::addAction(const QString& label, int answer, Emphasis emphasis)
{
    auto* button = new QPushButton(label);
    button->setAccessibleName(label);
    // Enter runs the focused action (the base class sees to it); the filled one is what
    // Enter runs from elsewhere, unless the dialog named a safe default already.
    button->setAutoDefault(false);
    if (emphasis == Emphasis::filled)
        button->setProperty("themeRole", u"filled"_s);
    // The answer is stored first because accept() emits finished before it returns, and a slot on
    // that signal may already read answer().
    connect(button, &QPushButton::clicked, this, [this, answer] {
        m_answer = answer;
        accept();
    });
    m_actions->addWidget(button);
    if (emphasis == Emphasis::filled && !defaultButton())
        setDefaultButton(button);
    return button;
}
