// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QList>
#include <QVariantAnimation>
#include <QWidget>

// One page's entry in the Settings sidebar: icon and label; the chosen one in weight 600.
class SidebarItem : public QAbstractButton {
    Q_OBJECT

public:
    SidebarItem(const QIcon& icon, const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The Settings sidebar: the title, then one item per page. The chosen item sits on a
// filled, rounded highlight in the secondary container colour that slides to a newly
// chosen item over 200 ms. Up and Down move between the items.
class PreferencesSidebar : public QWidget {
    Q_OBJECT

public:
    explicit PreferencesSidebar(QWidget* parent = nullptr);

    void addItem(const QIcon& icon, const QString& label);
    // Marks the item chosen; the highlight slides there unless `animate` is false.
    void setCurrentIndex(int index, bool animate = true);
    int currentIndex() const { return m_current; }
    SidebarItem* item(int index) const { return m_items.value(index); }

signals:
    // The user chose an item.
    void itemChosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRectF highlightFor(int index) const;

    QList<SidebarItem*> m_items;
    int m_current = -1;
    QVariantAnimation m_slide;
    QRectF m_highlight;
};
