// SPDX-License-Identifier: MIT
#include "app/ui/preferences/hotkey_recorder_field.h"

#include "app/ui/components/key_caps_view.h"
#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"
#include "halvark_theme/theme_palette.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMinimumHeight = 44;

// The evdev code of the key, where the platform's scan code is an X keycode (X11 and
// Wayland through xkb): evdev code plus 8. Elsewhere (offscreen, tests) it is unknown.
std::uint32_t evdevCodeOf(const QKeyEvent& event)
{
    static const bool xkbCodes = QGuiApplication::platformName() == u"xcb" ||
                                 QGuiApplication::platformName().startsWith(u"wayland"_s);
    const quint32 scanCode = event.nativeScanCode();
    return xkbCodes && scanCode > 8 ? scanCode - 8 : 0;
}

} // namespace

HotkeyRecorderField::HotkeyRecorderField(std::optional<KeyChord> initial, bool autofocus,
                                         QWidget* parent)
    : QWidget(parent)
    , m_recorder(std::move(initial))
    , m_autofocus(autofocus)
{
    setObjectName(u"hotkeyRecorder"_s);
    setAccessibleName(u"Hotkey"_s);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kMinimumHeight);
    // Keys pressed here are the chord: no shortcut of the window may take them first.
    setAttribute(Qt::WA_KeyCompression, false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    m_caps = new KeyCapsView;
    m_placeholder = new QLabel;
    m_placeholder->setProperty("textTone", u"variant"_s);
    layout->addStretch();
    layout->addWidget(m_caps);
    layout->addWidget(m_placeholder);
    layout->addStretch();
    render();
}

QSize HotkeyRecorderField::sizeHint() const
{
    return QSize(320, kMinimumHeight);
}

QSize HotkeyRecorderField::minimumSizeHint() const
{
    return QSize(160, kMinimumHeight);
}

void HotkeyRecorderField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_autofocus) {
        m_autofocus = false;
        // Once the dialog has settled its own focus.
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
}

bool HotkeyRecorderField::event(QEvent* event)
{
    // Tab and Shift+Tab reach keyPressEvent first, so that a chord with Shift+Tab records
    // and Tab alone still moves on; a shortcut override is refused so nothing else sees
    // the chord being recorded.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            if (key->isAccepted())
                return true;
            // Tab alone moves the focus on, once: the event must not travel on to the
            // dialog, which would move it again.
            key->accept();
            return QWidget::event(event);
        }
    }
    return QWidget::event(event);
}

void HotkeyRecorderField::keyPressEvent(QKeyEvent* event)
{
    const HotkeyRecorder::Outcome outcome = m_recorder.keyPress(
        {event->key(), evdevCodeOf(*event), event->modifiers(), event->isAutoRepeat()});
    switch (outcome) {
    case HotkeyRecorder::Outcome::passOn:
        event->ignore();
        return;
    case HotkeyRecorder::Outcome::giveUpFocus:
        event->accept();
        clearFocus();
        render();
        return;
    case HotkeyRecorder::Outcome::recorded:
        event->accept();
        render();
        emit chordRecorded(*m_recorder.recorded());
        return;
    case HotkeyRecorder::Outcome::consumed:
        event->accept();
        render();
        return;
    }
}

void HotkeyRecorderField::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        m_recorder.keyRelease(event->key(), event->modifiers());
    render();
    event->ignore();
}

void HotkeyRecorderField::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    render();
}

void HotkeyRecorderField::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_recorder.focusLost();
    render();
}

void HotkeyRecorderField::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void HotkeyRecorderField::render()
{
    const HotkeyRecorder::Display display = m_recorder.display(hasFocus());
    const bool showsCaps = display.kind != HotkeyRecorder::Display::Kind::placeholder;
    m_caps->setVisible(showsCaps);
    m_placeholder->setVisible(!showsCaps);
    if (showsCaps)
        m_caps->setCaps(display.caps, display.kind == HotkeyRecorder::Display::Kind::pending);
    else
        m_placeholder->setText(display.text);
    setAccessibleDescription(showsCaps ? display.caps.join(u'+') : display.text);
    update();
}

void HotkeyRecorderField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& scheme = CurrentTheme::get().scheme;
    const bool focused = hasFocus();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(focused ? scheme.primary : scheme.outlineVariant, focused ? 2 : 1));
    painter.setBrush(focused ? withAlpha(scheme.primary, 0.08) : scheme.surfaceContainerLowest);
    painter.drawRoundedRect(box, 8, 8);
}
