// SPDX-License-Identifier: MIT
#include "app/ui/onboarding/hotkey_hero.h"

#include "app/providers/app_settings_notifier.h"
#include "app/services/platform/chord_label.h"
#include "app/services/platform/hotkey_service.h"
#include "app/ui/components/dialog_trace.h"
#include "app/ui/components/key_caps_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Draws the current hotkey as key caps above a line of help, and redraws it when the settings
// report a change. The constructor builds the widgets; render() turns the chord into labels and
// pushes them to the caps view, which then holds the copy that keyCaps() reads back.
HotkeyHero::HotkeyHero(AppSettingsNotifier& settings, QWidget* parent)
    : QFrame(parent)
    , m_settings(settings)
{
    setObjectName(u"hotkeyHero"_s);
    setProperty("themeRole", u"accentPanel"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    m_caps = new KeyCapsView;
    m_caps->setObjectName(u"hotkeyCaps"_s);
    layout->addWidget(m_caps, 0, Qt::AlignHCenter);

    auto* hint = new QLabel(u"Your hotkey — select text anywhere, then press it. Change it in "
                            u"<b>Settings&nbsp;›&nbsp;Hotkeys</b>."_s);
    hint->setObjectName(u"hotkeyHint"_s);
    hint->setTextFormat(Qt::RichText);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setProperty("textStyle", u"bodyMedium"_s);
    layout->addWidget(hint);

    connect(&settings, &StateHolder::changed, this, &HotkeyHero::render);
    // The signal reports later changes, so the first drawing is done by hand, once m_caps exists.
    render();
}

QStringList HotkeyHero::keyCaps() const
{
    return m_caps->caps();
}

void HotkeyHero::render()
{
    const std::optional<KeyChord>& stored = m_settings.value().hotkey;
    // With no hotkey stored, the service's default chord is drawn instead.
    m_caps->setCaps(chord_label::keyCaps(stored ? *stored : HotkeyService::defaultHotKey()));
    dialog_trace::step(u"hotkey caps "_s + m_caps->caps().join(u" | "_s));
}
