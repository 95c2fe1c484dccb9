// SPDX-License-Identifier: MIT
#include "app/ui/palette/palette_view.h"

#include "app/ui/models/palette_transform_list.h"
#include "app/ui/models/shortcut_label.h"
#include "app/ui/palette/palette_controller.h"
#include "app/ui/palette/palette_list_model.h"

#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBarHeight = 32;
constexpr int kHandleHeight = 14;

// Style sheets read dynamic properties when a widget is polished.
void restyle(QWidget* widget, const QString& role)
{
    if (widget->property("themeRole").toString() == role)
        return;
    widget->setProperty("themeRole", role);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QFont monospace()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

} // namespace

PaletteView::PaletteView(PaletteController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(u"palette"_s);
    setProperty("themeRole", u"palettePanel"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 10);
    layout->setSpacing(6);

    // Top bar: a drag area and the open-in-full button.
    m_dragBar = new QWidget;
    m_dragBar->setFixedHeight(kBarHeight);
    m_dragBar->setCursor(Qt::OpenHandCursor);
    m_dragBar->installEventFilter(this);
    auto* bar = new QHBoxLayout(m_dragBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addStretch();
    auto* expand = new QToolButton;
    expand->setObjectName(u"expandButton"_s);
    expand->setText(u"⤢"_s);
    expand->setToolTip(u"Open in full window  (or press the hotkey again)"_s);
    expand->setAutoRaise(true);
    connect(expand, &QToolButton::clicked, &m_controller, &PaletteController::expandToFullWindow);
    bar->addWidget(expand);
    layout->addWidget(m_dragBar);

    // The chain trail.
    m_trail = new QWidget;
    auto* trail = new QHBoxLayout(m_trail);
    trail->setContentsMargins(0, 0, 0, 0);
    auto* back = new QToolButton;
    back->setText(u"↺"_s);
    back->setToolTip(u"Back to source text"_s);
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { m_controller.jumpChainTo(0); });
    trail->addWidget(back);
    m_trailChips = new QHBoxLayout;
    trail->addLayout(m_trailChips);
    trail->addStretch();
    m_trailHint = new QLabel;
    m_trailHint->setProperty("textTone", u"variant"_s);
    trail->addWidget(m_trailHint);
    layout->addWidget(m_trail);

    // The source strip.
    m_source = new QLabel;
    m_source->setObjectName(u"sourceStrip"_s);
    m_source->setTextFormat(Qt::PlainText);
    m_source->setFont(monospace());
    layout->addWidget(m_source);

    // The search field with the vim badge.
    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(u"paletteSearch"_s);
    m_search->setFrame(false);
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textEdited, &m_controller, &PaletteController::onSearchChanged);
    searchRow->addWidget(m_search);
    m_vimBadge = new QLabel;
    m_vimBadge->setObjectName(u"vimBadge"_s);
    m_vimBadge->setProperty("themeRole", u"chip"_s);
    searchRow->addWidget(m_vimBadge);
    layout->addLayout(searchRow);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("themeRole", u"divider"_s);
    layout->addWidget(divider);

    m_list = new QListView;
    m_listModel = new PaletteListModel(m_list);
    m_list->setModel(m_listModel);
    m_list->setObjectName(u"paletteList"_s);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        const QVariant transform = index.data(PaletteListModel::kTransformIndexRole);
        if (transform.isValid())
            m_controller.onSelect(transform.toInt());
    });
    layout->addWidget(m_list, 1);

    // The resize handle and the preview.
    m_resizeHandle = new QWidget;
    m_resizeHandle->setObjectName(u"resizeHandle"_s);
    m_resizeHandle->setFixedHeight(kHandleHeight);
    m_resizeHandle->setCursor(Qt::SizeVerCursor);
    m_resizeHandle->installEventFilter(this);
    layout->addWidget(m_resizeHandle);

    m_preview = new QWidget;
    m_preview->setObjectName(u"preview"_s);
    m_preview->setProperty("themeRole", u"card"_s);
    m_preview->setAttribute(Qt::WA_StyledBackground);
    auto* preview = new QVBoxLayout(m_preview);
    preview->setContentsMargins(8, 6, 8, 6);
    auto* header = new QHBoxLayout;
    m_previewTitle = new QLabel(u"Preview"_s);
    header->addWidget(m_previewTitle);
    m_previewStatus = new QLabel;
    m_previewStatus->setProperty("textTone", u"primary"_s);
    header->addWidget(m_previewStatus);
    header->addStretch();
    m_chainButton = new QToolButton;
    m_chainButton->setText(u"⇥ Next"_s);
    m_chainButton->setToolTip(u"Use as next input  (Tab)"_s);
    m_chainButton->setAutoRaise(true);
    connect(m_chainButton, &QToolButton::clicked, &m_controller, &PaletteController::chainResult);
    header->addWidget(m_chainButton);
    preview->addLayout(header);
    m_previewError = new QLabel;
    m_previewError->setProperty("textTone", u"error"_s);
    m_previewError->setWordWrap(true);
    m_previewError->setTextFormat(Qt::PlainText);
    preview->addWidget(m_previewError);
    // What failed can be mended in Settings (a key, a model, a linked file): one click there.
    m_openSettings = new QPushButton(u"Open Settings"_s);
    m_openSettings->setObjectName(u"openSettingsForError"_s);
    m_openSettings->setFocusPolicy(Qt::NoFocus);
    m_openSettings->setCursor(Qt::PointingHandCursor);
    connect(m_openSettings, &QPushButton::clicked, &m_controller,
            &PaletteController::openSettingsForError);
    preview->addWidget(m_openSettings, 0, Qt::AlignLeft);
    m_previewBody = new QPlainTextEdit;
    m_previewBody->setReadOnly(true);
    m_previewBody->setFont(monospace());
    m_previewBody->setFocusPolicy(Qt::NoFocus);
    preview->addWidget(m_previewBody, 1);
    m_footer = new QLabel;
    m_footer->setProperty("textTone", u"variant"_s);
    m_footer->setProperty("textStyle", u"bodySmall"_s);
    preview->addWidget(m_footer);
    layout->addWidget(m_preview);

    setFocusPolicy(Qt::StrongFocus);
    installEventFilter(this);

    connect(&m_controller, &PaletteController::changed, this, &PaletteView::render);
    connect(&m_controller, &PaletteController::focusSearchRequested, this, [this] {
        m_search->setFocus();
        m_search->end(false);
    });
    connect(&m_controller, &PaletteController::focusNormalModeRequested, this,
            [this] { setFocus(); });
    connect(&m_controller, &PaletteController::clearSearchFieldRequested, m_search,
            &QLineEdit::clear);
    render();
}

bool PaletteView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_controller.setSearchHasFocus(event->type() == QEvent::FocusIn);
        return false;
    }
    if (event->type() == QEvent::KeyPress && (watched == m_search || watched == this)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Letters typed into the search field stay there; the palette's keys do not.
        return m_controller.handleKey(key->key(), key->modifiers(),
                                      key->modifiers() & Qt::KeypadModifier);
    }
    if (event->type() == QEvent::ShortcutOverride && watched == m_search) {
        // Ctrl+Z and friends belong to the palette, not to the field's own undo.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            event->accept();
            return true;
        }
    }
    if (watched == m_dragBar && event->type() == QEvent::MouseButtonPress) {
        if (QWindow* window = this->window()->windowHandle())
            window->startSystemMove();
        return true;
    }
    if (watched == m_resizeHandle &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragStartY = mouse->globalPosition().y();
            return true;
        }
        if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
            const double y = mouse->globalPosition().y();
            m_controller.onPreviewResizeDrag(y - m_dragStartY,
                                             PaletteController::largestPreviewHeight(height()));
            m_dragStartY = y;
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PaletteView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    renderPreview();
}

void PaletteView::render()
{
    const QString captured = m_controller.capturedText();
    if (captured.isEmpty()) {
        restyle(m_source, u"warningPanel"_s);
        m_source->setText(u"⚠ No text captured — select text in the source app and try again."_s);
    } else {
        restyle(m_source, QString());
        QString strip = m_controller.sourceStripText();
        strip.replace(u'\n', u' ');
        m_source->setText(
            m_source->fontMetrics().elidedText(strip, Qt::ElideRight, std::max(100, width() - 24)));
    }
    m_search->setPlaceholderText(m_controller.searchHint());
    const auto mode = m_controller.vimMode();
    m_vimBadge->setVisible(mode.has_value());
    if (mode)
        m_vimBadge->setText(*mode == PaletteVimMode::insert ? u"INSERT"_s : u"NORMAL"_s);
    renderTrail();
    renderList();
    renderPreview();
}

void PaletteView::renderTrail()
{
    const PaletteChain& chain = m_controller.chain();
    m_trail->setVisible(chain.isNotEmpty());
    while (QLayoutItem* item = m_trailChips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList names = chain.stepNames();
    const qsizetype cursor = chain.cursor();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            m_trailChips->addWidget(new QLabel(u"›"_s));
        auto* chip = new QToolButton;
        chip->setText(names.at(i));
        chip->setCheckable(true);
        chip->setChecked(i < cursor);
        chip->setProperty("current", i == cursor - 1);
        chip->setProperty("themeRole", u"chip"_s);
        chip->setToolTip(i >= cursor       ? u"Redo to “"_s + names.at(i) + u"”"_s
                         : i == cursor - 1 ? names.at(i)
                                           : u"Undo to “"_s + names.at(i) + u"”"_s);
        const int target = int(i + 1);
        connect(chip, &QToolButton::clicked, this,
                [this, target] { m_controller.jumpChainTo(target); });
        m_trailChips->addWidget(chip);
    }
    QStringList hint{ShortcutLabel::accept() + u" accept"_s};
    if (cursor > 0)
        hint.append(ShortcutLabel::undo() + u" undo"_s);
    if (cursor < names.size())
        hint.append(ShortcutLabel::redo() + u" redo"_s);
    m_trailHint->setText(hint.join(u" · "_s));
    m_trailHint->setVisible(!m_controller.previewTransform().has_value());
}

void PaletteView::renderList()
{
    const QList<TransformDefinition>& transforms = m_controller.transforms();
    QList<QString> ids;
    ids.reserve(transforms.size());
    for (const TransformDefinition& transform : transforms)
        ids.append(transform.id);
    const bool rowsChanged = ids != m_listedIds || m_listedPinned != m_controller.pinnedCount();
    m_listModel->setList(PaletteTransformList(transforms, m_controller.pinnedCount(),
                                              m_controller.selectedIndex(), {}),
                         rowsChanged);
    m_listedIds = ids;
    m_listedPinned = m_controller.pinnedCount();
    const int row = m_listModel->rowOf(m_controller.selectedIndex());
    if (row >= 0) {
        const QModelIndex index = m_listModel->index(row);
        m_list->setCurrentIndex(index);
        m_list->scrollTo(index);
    }
}

void PaletteView::renderPreview()
{
    const bool show = m_controller.showPreview();
    m_resizeHandle->setVisible(show);
    m_preview->setVisible(show);
    if (!show)
        return;
    m_preview->setFixedHeight(int(m_controller.shownPreviewHeight(height())));
    const auto& error = m_controller.errorText();
    restyle(m_preview, error ? u"warningPanel"_s : u"card"_s);
    // A failed run keeps whatever text arrived before its error in view.
    const QString partial = error ? m_controller.previewText().value_or(QString()) : QString();
    m_previewError->setVisible(error.has_value());
    m_openSettings->setVisible(error && m_controller.errorSettingsPage());
    m_previewTitle->setVisible(!error);
    m_previewBody->setVisible(!error || !partial.isEmpty());
    m_footer->setVisible(!error);
    if (error) {
        m_previewError->setText(u"⚠ "_s + *error);
        m_previewStatus->clear();
        m_chainButton->hide();
        if (m_previewBody->toPlainText() != partial)
            m_previewBody->setPlainText(partial);
        return;
    }
    QStringList status;
    if (m_controller.autoApply())
        status.append(u"⚡ YOLO — applies when done"_s);
    if (m_controller.isRunning())
        status.append(u"…"_s);
    m_previewStatus->setText(status.join(u"  "_s));
    const QString text = m_controller.previewText().value_or(QString());
    m_chainButton->setVisible(!text.isEmpty() && !m_controller.isRunning() &&
                              m_controller.canChain());
    if (m_controller.isRunning() && text.isEmpty()) {
        m_previewBody->setPlainText(u"Generating…"_s);
    } else if (m_previewBody->toPlainText() != text) {
        // Streaming appends: add only what is new so the view keeps up with long answers.
        const QString shown = m_previewBody->toPlainText();
        if (!shown.isEmpty() && text.startsWith(shown)) {
            QTextCursor end = m_previewBody->textCursor();
            end.movePosition(QTextCursor::End);
            end.insertText(text.mid(shown.size()));
        } else {
            m_previewBody->setPlainText(text);
        }
    }
    m_footer->setText(m_controller.footerHint());
}
