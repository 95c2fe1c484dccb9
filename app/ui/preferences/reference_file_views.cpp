// SPDX-License-Identifier: MIT
#include "app/ui/preferences/reference_file_views.h"

#include "app/ui/components/elided_label.h"
#include "app/ui/models/preset_editor_rules.h"
#include "halvark_core/settings/settings_widgets.h"
#include "halvark_theme/theme_icons.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

// Lets the user choose a reference file and shows the state of a chosen one, as an editor row and
// as a small chip. The picker hands its answer back through a future while its dialog stays open
// without blocking. The row is drawn once from a status its caller already has, whereas the chip
// looks for itself: setPath and showEvent start a check, and the answer goes through render. Both
// take their wording and problem flag from preset_editor_rules, so icon, tone and text agree.
QFuture<std::optional<QString>> pickReferenceFile(QWidget* parent)
{
    // Shared with the finished handler, so it lives as long as the dialog. If the dialog is
    // destroyed before it finishes, the last reference goes and the promise's destructor cancels
    // the future, which then ends without a result.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto* dialog = new QFileDialog(parent, u"Choose a reference file"_s, QDir::homePath());
    dialog->setObjectName(u"referenceFileDialog"_s);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(
        {u"Markdown and text files (*.md *.markdown *.txt *.text)"_s, u"All files (*)"_s});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, promise](int result) {
        const QStringList files = dialog->selectedFiles();
        std::optional<QString> chosen;
        // The result decides, since a cancelled dialog can still have a selection.
        // absoluteFilePath makes the path independent of the working directory but leaves symbolic
        // links as they are.
        if (result == QDialog::Accepted && !files.isEmpty())
            chosen = QFileInfo(files.first()).absoluteFilePath();
        promise->addResult(chosen);
        promise->finish();
    });
    dialog->open();
    return promise->future();
}

LinkedFileRow::LinkedFileRow(QString path, std::optional<ReferenceFileStatus> status,
                             std::function<void()> onChange, std::function<void()> onRemove,
                             QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"linkedFileRow"_s);
    const preset_editor_rules::FileLine line = preset_editor_rules::linkedFileDetail(status);
    m_problem = line.problem;
    setProperty("themeRole", u"outlinedBox"_s);
    setProperty("problem", m_problem);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 6, 8);
    row->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(ThemeIcons::icon(m_problem ? IconName::error : IconName::document,
                                     m_problem ? IconRole::error : IconRole::onSurfaceVariant)
                        .pixmap(20, 20));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString fileName = QFileInfo(path).fileName();
    m_name = new QLabel;
    m_name->setObjectName(u"linkedFileName"_s);
    m_name->setTextFormat(Qt::PlainText);
    QFont font = m_name->font();
    font.setWeight(QFont::Medium);
    m_name->setFont(font);
    m_name->setText(fileName);
    m_name->setToolTip(path);
    m_name->setMinimumWidth(40);
    // The name's width hint is ignored, so a long name cannot widen the row; it is cut off and the
    // tooltip holds the full path.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_name);
    m_detail = new ElidedLabel(2);
    m_detail->setObjectName(u"linkedFileDetail"_s);
    m_detail->setText(line.text);
    m_detail->setTone(m_problem ? ElidedLabel::Tone::error : ElidedLabel::Tone::variant);
    QFont small = m_detail->font();
    small.setPointSizeF(12);
    m_detail->setFont(small);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    m_change = settings_widgets::textButton(u"Change…"_s);
    m_change->setObjectName(u"changeLinkedFile"_s);
    m_change->setAccessibleDescription(u"Link another file instead of "_s + fileName);
    // Calling an empty std::function throws, so a missing callback is skipped. The row itself
    // changes nothing on a click.
    connect(m_change, &QPushButton::clicked, this, [onChange] {
        if (onChange)
            onChange();
    });
    row->addWidget(m_change, 0, Qt::AlignVCenter);
    m_remove = settings_widgets::iconButton(IconName::close, u"Remove link"_s);
    m_remove->setObjectName(u"removeLinkedFile"_s);
    connect(m_remove, &QToolButton::clicked, this, [onRemove] {
        if (onRemove)
            onRemove();
    });
    row->addWidget(m_remove, 0, Qt::AlignVCenter);
    setAccessibleName(u"Reference file "_s + fileName);
    setAccessibleDescription(line.text);
}

ReferenceFileChip::ReferenceFileChip(const QString& path, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"referenceFileChip"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_icon = new QLabel;
    row->addWidget(m_icon);
    m_text = new QLabel;
    m_text->setTextFormat(Qt::PlainText);
    m_text->setProperty("textStyle", u"bodySmall"_s);
    row->addWidget(m_text);
    row->addStretch();
    setPath(path);
}

void ReferenceFileChip::setPath(const QString& path)
{
    // The counter is still 0 during construction, so an empty first path, equal to the default
    // m_path, is drawn and checked too. From then on, the same path again is ignored.
    if (path == m_path && m_generation > 0)
        return;
    m_path = path;
    m_status.reset();
    render();
    check();
}

// The constructor already started a check, so a first showing with no answer yet does not start a
// second. Spontaneous shows, such as restoring a minimised window, start none.
void ReferenceFileChip::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown again: look again, keeping the last answer until the new one is in.
    if (!event->spontaneous() && m_status)
        check();
}

void ReferenceFileChip::check()
{
    // Only the latest check counts; a check that returns after the chip is gone is dropped.
    // A watcher owned by the chip, not a continuation with the chip as context: the chip may
    // be destroyed while the check still runs on its worker.
    const int generation = ++m_generation;
    auto* watcher = new QFutureWatcher<ReferenceFileStatus>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // With a.md being checked as 1, a setPath to b.md makes the counter 2; the answer for 1
        // then finds 1 != 2 and is dropped.
        if (generation != m_generation)
            return;
        m_status = watcher->result();
        render();
        emit checked();
    });
    // Set after the connection, so that a check that finishes very quickly is still reported.
    watcher->setFuture(checkReferenceFile(m_path));
}

QString ReferenceFileChip::text() const
{
    return m_text->text();
}

void ReferenceFileChip::render()
{
    const preset_editor_rules::FileLine line =
        preset_editor_rules::referenceChipText(m_path, m_status);
    m_problem = line.problem;
    m_text->setText(line.text);
    m_text->setProperty("textTone", m_problem ? u"error"_s : u"variant"_s);
    // Changing a dynamic property does not restyle a widget by itself; unpolish and polish make
    // the style read textTone again.
    m_text->style()->unpolish(m_text);
    m_text->style()->polish(m_text);
    m_icon->setPixmap(
        ThemeIcons::icon(IconName::attach, m_problem ? IconRole::error : IconRole::onSurfaceVariant)
            .pixmap(14, 14));
    setToolTip(m_path);
    setAccessibleName(u"Reference file: "_s + line.text);
}
