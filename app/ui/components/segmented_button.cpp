// SPDX-License-Identifier: MIT
#include "app/ui/components/segmented_button.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Builds one checkable tool button per segment and puts them in an exclusive button group, with
// each button's id equal to its index. That lets the group's checked id serve as the selected
// index and its click signal be passed straight on as selected. The widget also filters the
// buttons' key presses to move the focus with the arrow keys. No segment is chosen until the user
// or setSelectedIndex picks one.
SegmentedButton::SegmentedButton(const QList<Segment>& segments, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (int i = 0; i < segments.size(); ++i) {
        auto* button = new QToolButton;
        button->setText(segments.at(i).label);
        button->setAccessibleName(segments.at(i).label);
        if (!segments.at(i).icon.isNull()) {
            button->setIcon(segments.at(i).icon);
            button->setIconSize(QSize(18, 18));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("themeRole", u"segment"_s);
        // The position tells the style which part of the row this is: three segments give first,
        // middle, last, and a lone one counts as first.
        const QString position = segments.size() == 1       ? u"first"_s
                                 : i == 0                   ? u"first"_s
                                 : i + 1 == segments.size() ? u"last"_s
                                                            : u"middle"_s;
        button->setProperty("segmentPosition", position);
        button->installEventFilter(this);
        m_group->addButton(button, i);
        m_segments.append(button);
        layout->addWidget(button);
    }
    // idClicked follows clicks, not setChecked, which is why setSelectedIndex stays silent.
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedButton::selected);
}

int SegmentedButton::selectedIndex() const
{
    // Is -1 while no segment is chosen.
    return m_group->checkedId();
}

void SegmentedButton::setSelectedIndex(int index)
{
    // An index without a button leaves the choice as it was.
    if (QAbstractButton* button = m_group->button(index))
        button->setChecked(true);
}

QToolButton* SegmentedButton::segment(int index) const
{
    return m_segments.value(index);
}

int SegmentedButton::count() const
{
    return int(m_segments.size());
}

bool SegmentedButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // The cast holds because the filter is installed on the segment buttons alone.
        const int at = int(m_segments.indexOf(static_cast<QToolButton*>(watched)));
        const int key = static_cast<QKeyEvent*>(event)->key();
        int next = at;
        if (key == Qt::Key_Left)
            next = at - 1;
        else if (key == Qt::Key_Right)
            next = at + 1;
        // There is no wrapping: Left on segment 0 gives -1 and falls through to the normal
        // handling. A move that succeeds is consumed, so the button does not act on the same key
        // too.
        if (next != at && next >= 0 && next < m_segments.size()) {
            m_segments.at(next)->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
