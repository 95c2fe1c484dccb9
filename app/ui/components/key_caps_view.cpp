// SPDX-License-Identifier: MIT
#include "app/ui/components/key_caps_view.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

// Shows a list of key names as a row of styled labels, which setCaps throws away and builds anew
// when the names or the pending flag differ.
KeyCapsView::KeyCapsView(QWidget* parent)
    : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
}

void KeyCapsView::setCaps(const QStringList& caps, bool pendingLast)
{
    // The property is unset at first and reads as false, so an empty, non-pending first call does
    // nothing.
    if (caps == m_caps && property("pendingLast").toBool() == pendingLast)
        return;
    m_caps = caps;
    setProperty("pendingLast", pendingLast);
    // takeAt hands over the layout item only; its label has to be deleted separately.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < caps.size(); ++i) {
        auto* cap = new QLabel(caps.at(i));
        cap->setTextFormat(Qt::PlainText);
        cap->setProperty("themeRole", u"keyCap"_s);
        cap->setProperty("pending", pendingLast && i + 1 == caps.size());
        cap->setAlignment(Qt::AlignCenter);
        cap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_layout->addWidget(cap, 0, Qt::AlignVCenter);
    }
    // Screen readers read the chord as one text.
    setAccessibleName(caps.join(u'+'));
}
