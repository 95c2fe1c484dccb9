// SPDX-License-Identifier: MIT
#include "app/ui/onboarding/hotkey_hero.h"

#include "app/providers/app_settings_notifier.h"
#include "app/services/platform/hotkey_service.h"
#include "app/services/platform/key_cap_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HotkeyHero::HotkeyHero(AppSettingsNotifier& settings, QWidget* parent)
    : QFrame(parent)
    , m_settings(settings)
{
    setObjectName(u"hotkeyHero"_s);
    setProperty("themeRole", u"accentPanel"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    m_caps = new QWidget;
    m_caps->setObjectName(u"hotkeyCaps"_s);
    m_capsRow = new QHBoxLayout(m_caps);
    m_capsRow->setContentsMargins(0, 0, 0, 0);
    m_capsRow->setSpacing(8);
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
    render();
}

QStringList HotkeyHero::keyCaps() const
{
    return m_shown;
}

void HotkeyHero::render()
{
    const std::optional<KeyChord>& stored = m_settings.value().hotkey;
    const QStringList labels = keyCapLabels(stored ? *stored : HotkeyService::defaultHotKey());
    if (labels == m_shown)
        return;
    m_shown = labels;
    while (QLayoutItem* item = m_capsRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& label : labels) {
        auto* cap = new QLabel(label);
        cap->setProperty("themeRole", u"keyCap"_s);
        cap->setAlignment(Qt::AlignCenter);
        cap->setTextFormat(Qt::PlainText);
        m_capsRow->addWidget(cap);
    }
    m_caps->setAccessibleName(u"Your hotkey: "_s + labels.join(u'+'));
}
