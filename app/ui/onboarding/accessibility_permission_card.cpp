// SPDX-License-Identifier: MIT
#include "app/ui/onboarding/accessibility_permission_card.h"

#include "app/providers/desktop_holders.h"
#include "app/providers/system_status_notifiers.h"
#include "app/services/platform/accessibility_service.h"
#include "app/ui/components/dialog_trace.h"
#include "app/ui/components/spinner.h"
#include "halvark_theme/theme_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Draws the permission card and keeps it in step with the access status and, when given, the
// hotkey answers. The constructor builds the widgets once and connects both holders to render(),
// which gets its content from permissionCardContent and writes it into those widgets; only the
// finding labels are made anew each time. The button runs checkAgain(), and the card redraws when
// the status announces a change, not from the returned future. The status, service and answers
// belong to the caller and must stay alive while the card uses them.
constexpr int kIconSize = 22;

// Qt style sheets match property selectors when a widget is polished, so a changed property shows
// only after this. Children are included because a selector can depend on an ancestor's property.
void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->style()->unpolish(child);
        child->style()->polish(child);
    }
}

} // namespace

AccessibilityPermissionCard::AccessibilityPermissionCard(AccessibilityStatusNotifier& status,
                                                         AccessibilityService& service,
                                                         const HotkeyAnswersNotifier* answers,
                                                         QWidget* parent)
    : QFrame(parent)
    , m_status(status)
    , m_service(service)
    , m_answers(answers)
{
    setObjectName(u"permissionCard"_s);
    setProperty("themeRole", u"panelShell"_s);
    // The panel's line (icon, title and text, the button), then what is missing across the
    // whole width under the text.
    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(16, 16, 16, 16);
    panel->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    panel->addLayout(row);

    // The widgets are created without a parent. The layouts installed on the card hand them over
    // to it, and it deletes them.
    m_spinner = new Spinner(16);
    row->addWidget(m_spinner, 0, Qt::AlignTop);
    m_icon = new QLabel;
    m_icon->setObjectName(u"permissionIcon"_s);
    m_icon->setFixedSize(kIconSize, kIconSize);
    row->addWidget(m_icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new QLabel;
    m_title->setObjectName(u"permissionTitle"_s);
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    texts->addWidget(m_title);
    m_body = new QLabel;
    m_body->setObjectName(u"permissionBody"_s);
    m_body->setWordWrap(true);
    m_body->setTextFormat(Qt::PlainText);
    m_body->setProperty("textStyle", u"bodySmall"_s);
    texts->addWidget(m_body);
    row->addLayout(texts, 1);

    m_action = new QPushButton;
    m_action->setObjectName(u"permissionAction"_s);
    m_action->setProperty("themeRole", u"filled"_s);
    connect(m_action, &QPushButton::clicked, this, [this] { checkAgain(); });
    row->addWidget(m_action, 0, Qt::AlignVCenter);

    m_findings = new QVBoxLayout;
    m_findings->setSpacing(6);
    // Indents the findings by the icon and the gap after it, 22 + 12 = 34 pixels, so they line up
    // with the title.
    m_findings->setContentsMargins(kIconSize + row->spacing(), 0, 0, 0);
    panel->addLayout(m_findings);

    connect(&m_status, &StateHolder::changed, this, &AccessibilityPermissionCard::render);
    if (m_answers)
        connect(m_answers, &StateHolder::changed, this, &AccessibilityPermissionCard::render);
    // The connections report later changes only, so the first content needs a direct call.
    render();
}

QFuture<void> AccessibilityPermissionCard::checkAgain()
{
    // X11 has no consent to ask for: the request logs what is missing, the refresh probes
    // the desktop anew.
    AccessibilityStatusNotifier& status = m_status;
    // The request's bool is ignored, so the refresh runs even after a false. Passing the card as
    // context runs that step in the card's thread and drops it if the card is destroyed first.
    // unwrap() flattens the nested future, so the result finishes when the refresh does, not when
    // it starts.
    return m_service.requestAccess()
        .then(this, [&status](bool) { return status.refresh(); })
        .unwrap();
}

void AccessibilityPermissionCard::render()
{
    m_content = permissionCardContent(m_status.value(),
                                      m_answers ? m_answers->value() : QList<HotkeyOutcome>());
    using Panel = PermissionCardContent::Panel;
    const Panel panel = m_content.panel;

    const QString tone = panel == Panel::needsAccess ? u"warning"_s
                         : panel == Panel::granted   ? u"success"_s
                                                     : u"neutral"_s;
    // Repolishing walks all the children, so it is done only when the tone changes. The first
    // render gets in too, because an unset property reads as an empty string and no tone is empty.
    if (property("tone").toString() != tone) {
        setProperty("tone", tone);
        repolish(this);
    }

    m_spinner->setVisible(panel == Panel::checking);
    m_icon->setVisible(panel != Panel::checking);
    // While checking, the old pixmap stays in place, which does not show because the icon is
    // hidden.
    if (panel == Panel::needsAccess)
        m_icon->setPixmap(ThemeIcons::bundledIcon(IconName::lock, IconRole::onWarningContainer)
                              .pixmap(kIconSize, kIconSize));
    else if (panel == Panel::granted)
        m_icon->setPixmap(
            ThemeIcons::bundledIcon(IconName::checkCircle, IconRole::onSuccessContainer)
                .pixmap(kIconSize, kIconSize));

    m_title->setText(m_content.title);
    const QString titleStyle = panel == Panel::needsAccess ? u"titleSmall"_s
                               : panel == Panel::granted   ? u"labelLarge"_s
                                                           : u"bodySmall"_s;
    if (m_title->property("textStyle").toString() != titleStyle) {
        m_title->setProperty("textStyle", titleStyle);
        // The frame's repolish above ran before this property changed, so the title needs its own.
        repolish(m_title);
    }
    m_body->setText(m_content.body);
    m_body->setVisible(!m_content.body.isEmpty());

    // takeAt() hands over the item, and deleting a layout item does not delete its widget, so both
    // are deleted here, the widget first while the item can still name it. An empty layout gives
    // null, which ends the loop.
    while (QLayoutItem* item = m_findings->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // as_const keeps the loop from detaching the implicitly shared list.
    for (const QString& finding : std::as_const(m_content.findings)) {
        auto* label = new QLabel(finding);
        label->setObjectName(u"permissionFinding"_s);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setProperty("textStyle", u"bodySmall"_s);
        m_findings->addWidget(label);
    }

    m_action->setVisible(!m_content.actionLabel.isEmpty());
    m_action->setText(m_content.actionLabel);
    m_action->setAccessibleName(m_content.actionLabel);
    // During a repeated check the button can stay visible with the old content, so it is disabled
    // to keep a click from starting a second check.
    m_action->setEnabled(!m_content.checking);

    setAccessibleName(m_content.title);
    // Assistive tools get the body first and then the findings as one text. The list is a copy, so
    // prepending leaves m_content as it was.
    QStringList description = m_content.findings;
    if (!m_content.body.isEmpty())
        description.prepend(m_content.body);
    setAccessibleDescription(description.join(u' '));
    if (dialog_trace::enabled())
        dialog_trace::step(
            u"permission card "_s + m_content.title +
            (m_content.findings.isEmpty() ? QString() : u": "_s + m_content.findings.join(u' ')));
}
