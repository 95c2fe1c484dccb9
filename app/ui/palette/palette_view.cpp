// SPDX-License-Identifier: MIT
#include "app/ui/palette/palette_view.h"

#include "app/ui/components/icon_view.h"
#include "app/ui/components/spinner.h"
#include "app/ui/components/view_style.h"
#include "app/ui/palette/chain_trail_view.h"
#include "app/ui/palette/palette_argument_prompt.h"
#include "app/ui/palette/palette_controller.h"
#include "app/ui/palette/palette_list_model.h"
#include "app/ui/palette/palette_row_delegate.h"
#include "app/ui/palette/palette_size_grip.h"
#include "app/ui/palette/preview_resize_handle.h"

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
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// Builds the palette's widgets once and from then on redraws them from the controller's state. The
// constructor connects the controller's changed signal to render, which refreshes the source
// strip, the trail, the list and the preview; a resize repeats only the strip and the preview.
// Input goes the other way: eventFilter hands key presses to the controller, and a click on a row
// goes to the list last shown. That list, its ids and the preview text last written are kept, so
// that a render can tell what changed and do no more than is needed.
constexpr int kBarHeight = 32;
constexpr int kMargin = 10;

QFont monospace()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

// Widgets of the palette that a click must not take the focus to.
template <typename W>
W* unfocusable(W* widget)
{
    widget->setFocusPolicy(Qt::NoFocus);
    return widget;
}

} // namespace

PaletteView::PaletteView(PaletteController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(u"palette"_s);
    setAccessibleName(u"Command palette"_s);
    setProperty("themeRole", u"palettePanel"_s);
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground);
    // The normal-mode focus of vim mode is given in code; a click on empty space leaves the
    // focus in the search field.
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, 0, kMargin, kMargin);
    layout->setSpacing(6);

    layout->addWidget(buildBar());
    m_trail = new ChainTrailView;
    layout->addWidget(m_trail);
    layout->addWidget(buildSourceStrip());
    // The search, the list and the preview; a transform's question takes their place.
    m_body = new QWidget;
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(6);
    layout->addWidget(m_body, 1);
    m_prompt = new PaletteArgumentPrompt;
    m_prompt->hide();
    connect(m_prompt, &PaletteArgumentPrompt::closed, this, &PaletteView::closePrompt);
    layout->addWidget(m_prompt, 1);

    body->addWidget(buildSearchRow());
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("themeRole", u"divider"_s);
    body->addWidget(divider);

    m_list = unfocusable(new QListView);
    m_list->setObjectName(u"paletteList"_s);
    m_list->setAccessibleName(u"Transforms"_s);
    m_listModel = new PaletteListModel(m_list);
    m_list->setModel(m_listModel);
    // A view does not take ownership of its model or delegate, so the list is made the parent of
    // both.
    m_list->setItemDelegate(new PaletteRowDelegate(m_list));
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Per-pixel mode makes the scroll bar count in pixels, the unit scrollToSelected works in
    // together with the viewport height.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view scrolls to the selection itself, animated, as the list model says.
    m_list->setAutoScroll(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The row number fits m_shownList because renderList gives the same list to the model and to
    // m_shownList.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (m_shownList)
            m_shownList->tap(index.row());
    });
    body->addWidget(m_list, 1);
    m_empty = ViewStyle::label(QString(), u"bodyMedium"_s, u"variant"_s);
    m_empty->setObjectName(u"paletteEmpty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    body->addWidget(m_empty, 1);

    m_resizeHandle = new PreviewResizeHandle;
    // The limit is worked out from the palette's height at the moment of the drag, so it follows a
    // resized window.
    connect(m_resizeHandle, &PreviewResizeHandle::dragged, this, [this](double dy) {
        m_controller.onPreviewResizeDrag(dy, PaletteController::largestPreviewHeight(height()));
    });
    body->addWidget(m_resizeHandle);
    body->addWidget(buildPreview());

    // Left out of the layout: it floats over the bottom right corner, where resizeEvent puts it.
    m_grip = new PaletteSizeGrip(this);
    m_grip->raise();

    // The animation writes the scroll bar's own value property, so the list moves just as if the
    // bar had been dragged.
    m_listScroll.setPropertyName("value");
    m_listScroll.setTargetObject(m_list->verticalScrollBar());
    m_listScroll.setDuration(PaletteTransformList::kScrollMs);
    m_listScroll.setEasingCurve(QEasingCurve::OutCubic);

    // The palette filters its own events: this is how eventFilter sees its paints, and the keys
    // pressed while the palette itself has the focus instead of the search field.
    installEventFilter(this);
    connect(&m_controller, &PaletteController::changed, this, &PaletteView::render);
    // The cursor goes to the end without selecting, so further typing adds to the query instead of
    // replacing it.
    connect(&m_controller, &PaletteController::focusSearchRequested, this, [this] {
        m_search->setFocus();
        m_search->end(false);
    });
    connect(&m_controller, &PaletteController::focusNormalModeRequested, this,
            [this] { setFocus(); });
    connect(&m_controller, &PaletteController::clearSearchFieldRequested, m_search,
            &QLineEdit::clear);
    connect(&m_controller, &PaletteController::screenStarted, this, &PaletteView::onScreenStarted);
    // Needs all the widgets built above, and fills them before the palette is first shown.
    render();
}

QWidget* PaletteView::buildBar()
{
    // Top bar: a drag area and the open-in-full button.
    m_dragBar = new QWidget;
    m_dragBar->setObjectName(u"paletteBar"_s);
    m_dragBar->setFixedHeight(kBarHeight);
    m_dragBar->setCursor(Qt::OpenHandCursor);
    m_dragBar->installEventFilter(this);
    auto* bar = new QHBoxLayout(m_dragBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addStretch();
    QToolButton* expand = unfocusable(ViewStyle::iconButton(
        IconName::expand, u"Open in full window  (or press the hotkey again)"_s,
        u"Open in full window"_s, IconRole::onSurfaceVariant, 16));
    expand->setObjectName(u"expandButton"_s);
    connect(expand, &QToolButton::clicked, &m_controller, &PaletteController::expandToFullWindow);
    bar->addWidget(expand);
    return m_dragBar;
}

QWidget* PaletteView::buildSourceStrip()
{
    m_sourcePanel = new QWidget;
    m_sourcePanel->setObjectName(u"sourceStrip"_s);
    m_sourcePanel->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(m_sourcePanel);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(8);
    m_sourceIcon = new IconView(IconName::warning, IconRole::onErrorContainer, 18);
    row->addWidget(m_sourceIcon, 0, Qt::AlignTop);
    m_source = ViewStyle::label(QString(), QString());
    m_source->setObjectName(u"sourceText"_s);
    m_source->setAccessibleName(u"Captured text"_s);
    // The strip is cut to the palette's width; it never widens the palette.
    m_source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_source->setMinimumWidth(1);
    row->addWidget(m_source, 1);
    return m_sourcePanel;
}

QWidget* PaletteView::buildSearchRow()
{
    auto* rowWidget = new QWidget;
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit;
    m_search->setObjectName(u"paletteSearch"_s);
    m_search->setAccessibleName(u"Search transforms"_s);
    m_search->setProperty("themeRole", u"paletteSearch"_s);
    m_search->setFrame(false);
    m_search->addAction(ThemeIcons::icon(IconName::search, IconRole::onSurfaceVariant),
                        QLineEdit::LeadingPosition);
    m_search->installEventFilter(this);
    // textEdited is emitted for the user's edits only, so the clear() asked for by the controller
    // does not come back to it as a new search.
    connect(m_search, &QLineEdit::textEdited, &m_controller, &PaletteController::onSearchChanged);
    row->addWidget(m_search, 1);
    m_vimBadge = ViewStyle::label(QString(), QString());
    m_vimBadge->setObjectName(u"vimBadge"_s);
    m_vimBadge->setProperty("themeRole", u"vimBadge"_s);
    row->addWidget(m_vimBadge);
    return rowWidget;
}

QWidget* PaletteView::buildPreview()
{
    // The waiting label, the result and the error share one column with equal stretch.
    // renderPreview decides which are visible; after a failed run with partial text, both the
    // error and the result are.
    m_preview = new QWidget;
    m_preview->setObjectName(u"preview"_s);
    m_preview->setAccessibleName(u"Preview"_s);
    m_preview->setProperty("themeRole", u"card"_s);
    m_preview->setAttribute(Qt::WA_StyledBackground);
    auto* preview = new QVBoxLayout(m_preview);
    preview->setContentsMargins(10, 6, 10, 8);
    preview->setSpacing(4);

    m_previewHeader = new QWidget;
    auto* header = new QHBoxLayout(m_previewHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    header->addWidget(ViewStyle::label(u"Preview"_s, u"labelLarge"_s));
    m_yolo = new QWidget;
    m_yolo->setObjectName(u"yoloBadge"_s);
    auto* yolo = new QHBoxLayout(m_yolo);
    yolo->setContentsMargins(0, 0, 0, 0);
    yolo->setSpacing(2);
    yolo->addWidget(new IconView(IconName::bolt, IconRole::primary, 14));
    yolo->addWidget(
        ViewStyle::label(u"Skip preview — pastes when done"_s, u"labelMedium"_s, u"primary"_s));
    header->addWidget(m_yolo);
    m_spinner = new Spinner(10);
    m_spinner->setObjectName(u"previewSpinner"_s);
    header->addWidget(m_spinner);
    header->addStretch();
    m_chainButton =
        unfocusable(ViewStyle::iconButton(IconName::link, u"Use as next input  (Tab)"_s,
                                          u"Use as next input"_s, IconRole::primary, 16));
    m_chainButton->setObjectName(u"chainButton"_s);
    connect(m_chainButton, &QToolButton::clicked, &m_controller, &PaletteController::chainResult);
    header->addWidget(m_chainButton);
    m_previewHeader->setFixedHeight(24);
    preview->addWidget(m_previewHeader);

    m_generating = ViewStyle::label(u"Generating…"_s, u"bodyMedium"_s, u"variant"_s);
    m_generating->setObjectName(u"previewGenerating"_s);
    m_generating->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview->addWidget(m_generating, 1);
    m_previewBody = unfocusable(new QPlainTextEdit);
    m_previewBody->setObjectName(u"previewBody"_s);
    m_previewBody->setAccessibleName(u"Result"_s);
    m_previewBody->setReadOnly(true);
    m_previewBody->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_previewBody->setFont(monospace());
    m_previewBody->setFrameShape(QFrame::NoFrame);
    m_previewBody->setStyleSheet(
        u"QPlainTextEdit { background: transparent; border: none; padding: 0; }"_s);
    preview->addWidget(m_previewBody, 1);

    m_previewError = new QWidget;
    m_previewError->setObjectName(u"previewError"_s);
    auto* error = new QHBoxLayout(m_previewError);
    error->setContentsMargins(0, 2, 0, 2);
    error->setSpacing(8);
    error->addWidget(new IconView(IconName::error, IconRole::onErrorContainer, 18), 0,
                     Qt::AlignTop);
    m_previewErrorText = ViewStyle::label(QString(), u"bodyMedium"_s);
    m_previewErrorText->setObjectName(u"previewErrorText"_s);
    m_previewErrorText->setWordWrap(true);
    m_previewErrorText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_previewErrorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error->addWidget(m_previewErrorText, 1);
    preview->addWidget(m_previewError, 1);
    // What failed can be mended in Settings (a key, a model, a linked file): one click there.
    m_openSettings = unfocusable(new QPushButton(u"Open Settings"_s));
    m_openSettings->setObjectName(u"openSettingsForError"_s);
    m_openSettings->setCursor(Qt::PointingHandCursor);
    connect(m_openSettings, &QPushButton::clicked, &m_controller,
            &PaletteController::openSettingsForError);
    preview->addWidget(m_openSettings, 0, Qt::AlignLeft);

    m_footer = ViewStyle::label(QString(), u"bodySmall"_s, u"variant"_s);
    m_footer->setObjectName(u"previewFooter"_s);
    preview->addWidget(m_footer);
    return m_preview;
}

// Watches three objects: the palette itself for paints and keys, the search field for focus, keys
// and shortcut overrides, and the top bar for mouse presses. Returning true stops the event from
// reaching the widget.
bool PaletteView::eventFilter(QObject* watched, QEvent* event)
{
    // onScreenStarted sets the flag and the first paint after it clears it, so one screen is
    // reported at most once however often it repaints.
    if (watched == this && event->type() == QEvent::Paint && m_paintPending) {
        m_paintPending = false;
        // For scripts that time the hotkey, as the controller's steps (no text logged).
        if (qEnvironmentVariableIsSet("QUELLOR_TRACE_PALETTE"))
            qInfo("[Quellor Text] palette: painted");
    }
    // The controller is only told of the change; false lets the field handle its focus event as
    // usual.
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
        // Accepting the override makes Qt deliver the combination as an ordinary key press instead
        // of setting off a shortcut. That key press then reaches handleKey through the branch
        // above.
        if (key->modifiers() & Qt::ControlModifier) {
            event->accept();
            return true;
        }
    }
    if (watched == m_dragBar && event->type() == QEvent::MouseButtonPress) {
        // The window handle is null until the native window exists. The press is consumed either
        // way, with any mouse button.
        if (QWindow* window = this->window()->windowHandle())
            window->startSystemMove();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PaletteView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the grip 3 pixels off both edges: in a palette of 600 by 500 the 14-pixel grip goes to
    // 583, 483.
    m_grip->move(width() - m_grip->width() - 3, height() - m_grip->height() - 3);
    m_grip->raise();
    // The strip is elided to the palette's width and the preview's height depends on the palette's
    // height, so both must be worked out again. The list view lays itself out.
    renderSource();
    renderPreview();
}

QFuture<std::optional<QString>> PaletteView::askArgument(const TransformDefinition& transform)
{
    // Shown first, so the focus goes from the search field straight to the question's field.
    m_prompt->show();
    QFuture<std::optional<QString>> answer =
        m_prompt->ask(transform.name, transform.argumentLabel, transform.argumentHint,
                      transform.category != TransformCategory::translation);
    // Hidden last: hiding the body while the search field inside it still has the focus would make
    // Qt choose the next focus widget by itself.
    m_body->hide();
    return answer;
}

void PaletteView::closePrompt()
{
    // Undoes askArgument in the same careful order: the body comes back and the focus leaves the
    // prompt before the prompt is hidden. A focus that is already elsewhere is left alone.
    m_body->show();
    // The palette keeps the keyboard; the controller then puts it where the list wants it.
    if (m_prompt->isAncestorOf(window()->focusWidget()))
        setFocus(Qt::OtherFocusReason);
    m_prompt->hide();
}

void PaletteView::onScreenStarted()
{
    // A fresh screen: the list from its top, no scroll still running.
    m_paintPending = true;
    // The animation has to stop before the bar is set, or its next step would overwrite the 0.
    m_listScroll.stop();
    m_list->verticalScrollBar()->setValue(0);
}

void PaletteView::render()
{
    renderSource();
    m_search->setPlaceholderText(m_controller.searchHint());
    const auto mode = m_controller.vimMode();
    // Without a vim mode there is no value, and the badge is hidden with its old text left in
    // place.
    m_vimBadge->setVisible(mode.has_value());
    if (mode) {
        const bool insert = *mode == PaletteVimMode::insert;
        m_vimBadge->setText(insert ? u"INSERT"_s : u"NORMAL"_s);
        ViewStyle::setRole(m_vimBadge, "insert", insert);
    }
    const PaletteChain& chain = m_controller.chain();
    m_trail->setVisible(chain.isNotEmpty());
    // An emptied chain still needs one more setTrail while chips remain, to drop the old ones;
    // after that the call is skipped.
    if (chain.isNotEmpty() || m_trail->chips().size() > 0)
        m_trail->setTrail(m_controller.trail());
    renderList();
    renderPreview();
}

void PaletteView::renderSource()
{
    const QString captured = m_controller.capturedText();
    const bool empty = captured.isEmpty();
    // The strip has two looks: an error panel with an icon and a wrapped message when nothing was
    // captured, or one elided line of monospace text. Each branch sets the font again because the
    // previous render may have used the other one.
    ViewStyle::setThemeRole(m_sourcePanel, empty ? u"errorPanel"_s : QString());
    m_sourceIcon->setVisible(empty);
    m_source->setWordWrap(empty);
    if (empty) {
        m_source->setFont(font());
        m_source->setText(u"No text captured — select text in the source app and try again."_s);
        return;
    }
    m_source->setFont(monospace());
    QString strip = m_controller.sourceStripText();
    // Line breaks become spaces so that the text stays on a single line and can be cut at its
    // right end.
    strip.replace(u'\n', u' ');
    // A palette 600 wide leaves 600 - 20 - 8 = 572 pixels for the text. Below a width of 88 the
    // floor of 60 applies.
    const int room = std::max(60, width() - 2 * kMargin - 8);
    m_source->setText(m_source->fontMetrics().elidedText(strip, Qt::ElideRight, room));
}

void PaletteView::renderList()
{
    PaletteTransformList list = m_controller.list();
    QList<QString> ids;
    ids.reserve(list.transforms().size());
    for (const TransformDefinition& transform : list.transforms())
        ids.append(transform.id);
    // Rows count as unchanged only if the same ids come in the same order with the same number of
    // pins; the ids alone would not show a change in the pin count. A mere move of the selection
    // then avoids a model reset.
    const bool rowsChanged =
        !m_shownList || ids != m_listedIds || m_shownList->pinnedCount() != list.pinnedCount();
    // Must be worked out while m_shownList still holds the previous list, which scrollsAfter
    // compares with.
    const bool scroll = !m_shownList || list.scrollsAfter(*m_shownList) || rowsChanged;
    m_listModel->setList(list, rowsChanged);
    m_listedIds = ids;
    const auto empty = list.emptyText();
    m_empty->setText(empty.value_or(QString()));
    // The message and the list share one place, and exactly one of them is set visible.
    m_empty->setVisible(empty.has_value());
    m_list->setVisible(!empty.has_value());
    // Asked after setList, so the row refers to the new entries. It is -1 when the selected index
    // has no row, and then the selection is cleared.
    const int row = m_listModel->rowOf(list.selectedIndex());
    if (row >= 0)
        m_list->setCurrentIndex(m_listModel->index(row));
    else
        m_list->clearSelection();
    // The old list was needed by the comparisons above, and the new one is not read again through
    // its local name, so it can be moved here.
    m_shownList = std::move(list);
    if (scroll && row >= 0) {
        // After the next frame, when the view has laid out the new rows.
        const bool animate = !rowsChanged;
        // Reads m_shownList when the timer fires, so if another render comes first its list is the
        // one scrolled to. Passing this as context drops the call if the view has been destroyed.
        QTimer::singleShot(0, this, [this, animate] {
            if (m_shownList)
                scrollToSelected(*m_shownList, animate);
        });
    }
}

void PaletteView::scrollToSelected(const PaletteTransformList& list, bool animate)
{
    QScrollBar* bar = m_list->verticalScrollBar();
    // While a scroll is running, its end counts as the position. With the bar at 40 on its way to
    // 120, the next step is reckoned from 120, so quick key presses add up.
    const double from = m_listScroll.state() == QAbstractAnimation::Running
                            ? m_listScroll.endValue().toDouble()
                            : bar->value();
    const auto target = list.scrollTarget(from, m_list->viewport()->height());
    // No target means no scroll is needed, and one already running is left to finish.
    if (!target)
        return;
    m_listScroll.stop();
    // New rows are jumped to, since there is no earlier position to glide from, and so is a target
    // in a hidden list.
    if (!animate || !m_list->isVisible()) {
        bar->setValue(qRound(*target));
        return;
    }
    // Starts from where the bar really is, not from the position used above, so a redirected
    // scroll goes on without a jump.
    m_listScroll.setStartValue(bar->value());
    m_listScroll.setEndValue(qRound(*target));
    m_listScroll.start();
}

void PaletteView::renderPreview()
{
    const bool show = m_controller.showPreview();
    m_resizeHandle->setVisible(show);
    m_preview->setVisible(show);
    // Nothing below is updated while the preview is hidden. The text view and m_previewShown are
    // both left as they were, so they still match when it comes back.
    if (!show)
        return;
    m_preview->setFixedHeight(int(m_controller.shownPreviewHeight(height())));
    const auto& error = m_controller.errorText();
    ViewStyle::setThemeRole(m_preview, error ? u"errorPanel"_s : u"card"_s);
    // A failed run keeps whatever text arrived before its error in view.
    const QString partial = error ? m_controller.previewText().value_or(QString()) : QString();
    m_previewError->setVisible(error.has_value());
    // The button appears only when the controller names a settings page for this error.
    m_openSettings->setVisible(error && m_controller.errorSettingsPage());
    m_previewHeader->setVisible(!error);
    m_footer->setVisible(!error);
    if (error) {
        m_previewErrorText->setText(*error);
        m_generating->hide();
        m_previewBody->setVisible(!partial.isEmpty());
        // m_previewShown mirrors what the text view holds, so code that writes to the view must
        // set it too. The comparison saves a rewrite, which would lose the user's selection and
        // scroll position.
        if (m_previewShown != partial) {
            m_previewBody->setPlainText(partial);
            m_previewShown = partial;
        }
        // The badge, spinner and chain button sit in the header, which is hidden along with the
        // footer, so they need no update here.
        return;
    }
    const bool running = m_controller.isRunning();
    m_yolo->setVisible(m_controller.autoApply());
    m_spinner->setVisible(running);
    const QString text = m_controller.previewText().value_or(QString());
    // Only a finished, non-empty result can be passed on, so the button stays hidden while text is
    // still arriving.
    m_chainButton->setVisible(!text.isEmpty() && !running && m_controller.canChain());
    // The waiting label shows only until the first text arrives. A run that ends without any text
    // shows an empty result instead.
    const bool waiting = running && text.isEmpty();
    m_generating->setVisible(waiting);
    m_previewBody->setVisible(!waiting);
    if (!waiting && m_previewShown != text) {
        // Streaming appends: add only what is new so the view keeps up with long answers.
        if (!m_previewShown.isEmpty() && text.startsWith(m_previewShown)) {
            // textCursor() returns a copy that is never set back, so adding at the end does not
            // replace what the user has selected.
            QTextCursor end = m_previewBody->textCursor();
            end.movePosition(QTextCursor::End);
            // With "Hello" shown and "Hello wor" received, mid(5) gives " wor", and only that is
            // inserted.
            end.insertText(text.mid(m_previewShown.size()));
        } else {
            // Text that does not continue what is shown, such as the result of another run,
            // replaces it whole.
            m_previewBody->setPlainText(text);
        }
        m_previewShown = text;
    }
    m_footer->setText(m_controller.footerHint());
}
