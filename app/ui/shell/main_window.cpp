// SPDX-License-Identifier: MIT
#include "app/ui/shell/main_window.h"

#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"

#include <QCloseEvent>
#include <QDialog>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFullWindowPage = 0;
constexpr int kPalettePage = 1;
} // namespace

MainWindow::MainWindow(StateContainer& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setWindowTitle(u"Quellor Text"_s);
    setObjectName(u"quellorTextWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);
    // Empty until the screens are handed over.
    m_pages->insertWidget(kFullWindowPage, new QWidget);
    m_pages->insertWidget(kPalettePage, new QWidget);

    connect(&m_state.appModeProvider(), &StateHolder::changed, this,
            &MainWindow::showScreenForMode);
    showScreenForMode();
}

void MainWindow::replacePage(int index, QWidget* screen)
{
    QWidget* old = m_pages->widget(index);
    m_pages->insertWidget(index, screen);
    if (old) {
        m_pages->removeWidget(old);
        old->deleteLater();
    }
    showScreenForMode();
}

void MainWindow::setFullWindowScreen(QWidget* screen)
{
    replacePage(kFullWindowPage, screen);
}

void MainWindow::setPaletteScreen(QWidget* screen)
{
    replacePage(kPalettePage, screen);
}

void MainWindow::dismissDialogs()
{
    const QList<QDialog*> dialogs = findChildren<QDialog*>();
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it) {
        // Open even while the window itself is hidden: it would show again with the window.
        if (!(*it)->isHidden())
            (*it)->reject();
    }
}

void MainWindow::showScreenForMode()
{
    const bool palette = m_state.appModeProvider().value() == AppMode::palette;
    // The full window's dialogs are drawn over the window; the palette never shows them.
    if (palette)
        dismissDialogs();
    m_pages->setCurrentIndex(palette ? kPalettePage : kFullWindowPage);
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit focusGained();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The program keeps running in the tray; the controller hides the window.
    event->ignore();
    emit closeRequested();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized();
}
