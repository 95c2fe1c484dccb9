// SPDX-License-Identifier: MIT
#include "app/ui/preferences/desktop_shortcuts_panel.h"

#include "app/providers/desktop_shortcut_binding.h"
#include "app/services/platform/chord_label.h"
#include "halvark_core/settings/settings_trace.h"
#include "halvark_core/settings/settings_widgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Builds one of two shapes, chosen by canBind(): a button that adds or removes the hotkeys, or a
// read-only box of config lines with a copy button. The panel keeps no hotkey state of its own;
// clicks go to the binding, and its changed signal leads to render(), which reads rows, check
// state and last error afresh. Widgets are created first, then connected, then rendered once,
// because render() uses the status, check and error labels without a null test. The binding is
// held by reference and must outlive the panel.
DesktopShortcutsPanel::DesktopShortcutsPanel(DesktopShortcutBinding& binding, QWidget* parent)
    : QWidget(parent)
    , m_binding(binding)
{
    setObjectName(u"desktopShortcutsPanel"_s);
    const DesktopShortcuts& desktop = binding.desktop();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    const QString intro =
        desktop.canBind()
            ? u"This desktop lets programs bind no global hotkeys, so the desktop runs "
              u"Quellor Text for them: with your consent, Quellor Text adds each hotkey %1, "
              u"where you can change or remove it."_s.arg(desktop.place())
            : u"sway binds keys only in its config. Add these lines to ~/.config/sway/config, "
              u"then reload sway (Super+Shift+C):"_s;
    layout->addWidget(settings_widgets::explanation(intro));

    m_status = new QLabel;
    m_status->setObjectName(u"desktopShortcutsStatus"_s);
    // Key names from the desktop go into this text. With automatic format detection, a name in
    // angle brackets could be taken for a tag and vanish.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_status->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Only one of the two branches runs, so either m_bind or the pair m_lines and m_copy stays
    // null; render() tests for this, and users of the accessors must too.
    if (desktop.canBind()) {
        m_bind = settings_widgets::outlinedButton(IconName::hotkeys, QString());
        m_bind->setObjectName(u"bindDesktopShortcuts"_s);
        connect(m_bind, &QPushButton::clicked, this, [this] {
            // Read before the call, which may change the answer: the trace has to name what was
            // done, not what holds afterwards. A true result skips the trace; error text comes
            // through lastError() in render().
            const bool bound = m_binding.isBound();
            if (bound ? m_binding.unbind() : m_binding.bind())
                return;
            settings_trace::step(bound ? u"desktop shortcuts removed"_s
                                       : u"desktop shortcuts added"_s);
        });
        buttons->addWidget(m_bind);
    } else {
        m_lines = new QPlainTextEdit;
        m_lines->setObjectName(u"swayConfigLines"_s);
        m_lines->setReadOnly(true);
        m_lines->setAccessibleName(u"Lines for the sway config"_s);
        m_lines->setTabChangesFocus(true);
        m_lines->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_lines->setMaximumHeight(90);
        layout->addWidget(m_lines);
        m_copy = settings_widgets::outlinedButton(IconName::copy, u"Copy"_s);
        m_copy->setObjectName(u"copySwayConfigLines"_s);
        m_copy->setAccessibleName(u"Copy the lines for the sway config"_s);
        connect(m_copy, &QPushButton::clicked, this, [this] {
            // join() puts no break after the last line, so one is added: two lines a and b are
            // copied with a break after b as well, and whatever follows the paste starts on its
            // own line.
            QGuiApplication::clipboard()->setText(m_lines->toPlainText() + u'\n');
            m_copy->setText(u"Copied"_s);
        });
        buttons->addWidget(m_copy);
    }
    m_check = settings_widgets::outlinedButton(IconName::check, u"Press it now"_s);
    m_check->setObjectName(u"checkDesktopShortcut"_s);
    m_check->setAccessibleName(u"Press it now: check that the hotkey reaches Quellor Text"_s);
    connect(m_check, &QPushButton::clicked, this, [this] { m_binding.startCheck(); });
    buttons->addWidget(m_check);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_checkText = new QLabel;
    m_checkText->setObjectName(u"desktopShortcutCheck"_s);
    m_checkText->setWordWrap(true);
    m_checkText->setAccessibleName(u"Hotkey check"_s);
    layout->addWidget(m_checkText);
    m_error = settings_widgets::errorText();
    m_error->setObjectName(u"desktopShortcutsError"_s);
    layout->addWidget(m_error);

    connect(&m_binding, &DesktopShortcutBinding::changed, this, &DesktopShortcutsPanel::render);
    render();
}

void DesktopShortcutsPanel::render()
{
    const DesktopShortcuts& desktop = m_binding.desktop();
    const QList<DesktopShortcutBinding::Row> rows = m_binding.rows();
    QStringList lines;
    for (const DesktopShortcutBinding::Row& row : rows) {
        const QString chord = describeChord(row.shortcut.chord);
        // The last of two or more arguments names the row: the list "run", "fix" gives "fix",
        // while one argument or none gives "palette".
        const QString what =
            row.shortcut.arguments.size() > 1 ? row.shortcut.arguments.last() : u"palette"_s;
        // The missing name is tested first because the texts for bound and not yet bound keys
        // print desktopChord and would otherwise end in nothing.
        if (row.desktopChord.isEmpty())
            lines.append(u"%1 (%2): the desktop has no name for this key"_s.arg(chord, what));
        else if (row.bound)
            lines.append(
                u"%1 (%2): bound %3 as %4"_s.arg(chord, what, desktop.place(), row.desktopChord));
        else if (desktop.canBind())
            lines.append(u"%1 (%2): not bound yet — %3"_s.arg(chord, what, row.desktopChord));
        else
            lines.append(u"%1 (%2): %3 once the line is in it"_s.arg(chord, what, desktop.place()));
    }
    m_status->setText(lines.join(u'\n'));
    m_status->setAccessibleName(u"How the hotkeys are bound: "_s + lines.join(u"; "_s));
    const bool bound = m_binding.isBound();
    if (m_bind) {
        // The place reads "in GNOME's keyboard shortcuts": the buttons say where to.
        const QString place = desktop.place().mid(3);
        // mid(3) drops the leading "in ", so "in GNOME's keyboard shortcuts" becomes "Add to
        // GNOME's keyboard shortcuts". A place that starts otherwise would lose its first three
        // letters.
        m_bind->setText(bound ? u"Remove from "_s + place : u"Add to "_s + place);
        m_bind->setAccessibleName(m_bind->text());
    }
    if (m_lines) {
        const QString text = m_binding.configLines().join(u'\n');
        // setPlainText() resets the cursor and selection. render() also runs when only the check
        // changes, so unchanged text is left alone to keep what the user has selected.
        if (m_lines->toPlainText() != text)
            m_lines->setPlainText(text);
    }
    switch (m_binding.check()) {
    case DesktopShortcutBinding::Check::idle:
        m_checkText->clear();
        break;
    case DesktopShortcutBinding::Check::waiting:
        // first() needs a non-empty list; with no rows the text is empty and the label is hidden
        // below.
        m_checkText->setText(rows.isEmpty() ? QString()
                                            : u"Waiting — press %1 now."_s.arg(
                                                  describeChord(rows.first().shortcut.chord)));
        break;
    case DesktopShortcutBinding::Check::works:
        m_checkText->setText(u"It works — the desktop ran Quellor Text when you pressed it."_s);
        break;
    case DesktopShortcutBinding::Check::timedOut:
        m_checkText->setText(u"No press arrived in 20 seconds. Check that the shortcut is in "
                             u"the desktop's keyboard settings, then try again."_s);
        break;
    }
    m_checkText->setVisible(!m_checkText->text().isEmpty());
    const std::optional<QString> error = m_binding.lastError();
    m_error->setText(error ? *error + u'.' : QString());
    m_error->setVisible(error.has_value());
}
