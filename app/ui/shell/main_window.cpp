#include "app/ui/shell/main_window.h"

#include "app/providers/desktop_holders.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFullWindowPage = 0;
constexpr int kPalettePage = 1;
constexpr int kPreviewLength = 80;

QWidget* placeholder(const QString& title, QLabel** detail)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* heading = new QLabel(title);
    heading->setAlignment(Qt::AlignCenter);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    heading->setFont(font);
    layout->addStretch();
    layout->addWidget(heading);
    if (detail) {
        *detail = new QLabel;
        (*detail)->setAlignment(Qt::AlignCenter);
        (*detail)->setWordWrap(true);
        (*detail)->setTextFormat(Qt::PlainText);
        layout->addWidget(*detail);
    }
    layout->addStretch();
    return page;
}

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
    m_pages->insertWidget(kFullWindowPage, placeholder(u"Quellor Text"_s, nullptr));
    m_pages->insertWidget(kPalettePage, placeholder(u"Quellor Text"_s, &m_capturedPreview));

    connect(&m_state.appModeProvider(), &StateHolder::changed, this,
            &MainWindow::showScreenForMode);
    CapturedTextNotifier& captured = m_state.capturedTextProvider();
    connect(&captured, &StateHolder::changed, this, [this, &captured] {
        if (m_capturedPreview)
            m_capturedPreview->setText(captured.value().left(kPreviewLength));
    });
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
    if (index == kPalettePage)
        m_capturedPreview = nullptr;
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

void MainWindow::showScreenForMode()
{
    const bool palette = m_state.appModeProvider().value() == AppMode::palette;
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
