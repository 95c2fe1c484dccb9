// SPDX-License-Identifier: MIT
#include "halvark_core/settings/model_picker_dialog.h"

#include "halvark_core/settings/busy_indicator.h"
#include "halvark_core/settings/model_listing.h"
#include "halvark_core/settings/model_picker_list_model.h"
#include "halvark_core/settings/provider_settings_rules.h"
#include "halvark_core/settings/settings_trace.h"
#include "halvark_core/settings/settings_widgets.h"
#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"
#include "halvark_theme/theme_icons.h"
#include "halvark_theme/theme_palette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Offers the models for one tier in a searchable list and closes with a chosen id, a cleared
// choice or no outcome. discover() fetches the models and fills the list model; render() then
// picks the busy or error page, and renderList() settles the custom row, the list or empty page
// and the highlight. Typing filters what is already loaded, so it goes straight to renderList().
// m_generation and m_outcome decide whether a late answer still counts. Clicks and Enter all end
// in choose().
constexpr int kRowHeight = 48;

// One model: its name (and id under it when they differ) at the left, its price and a
// tick for the current model at the right. Every row has the same height, so the view
// lays out hundreds of rows without measuring them.
class ModelRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), kRowHeight};
    }

    // Space is given out from the right: the tick, then the price, and the texts get what is left.
    // Each part therefore has to shrink `content` before the next is placed. The painter is shared
    // with the view, hence the save and restore around the changes.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const AppTheme& theme = CurrentTheme::get();
        const ColorScheme& s = theme.scheme;
        const bool current = index.data(ModelPickerListModel::CurrentRole).toBool();
        const bool cursor = option.state & QStyle::State_Selected;
        const bool hover = option.state & QStyle::State_MouseOver;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(option.rect).adjusted(2, 1, -2, -1);
        QColor fill = Qt::transparent;
        // The model in use keeps its own fill even under the highlight or the mouse, so it can be
        // recognised at any time; the weaker hover fill comes last.
        if (current)
            fill = s.secondaryContainer;
        else if (cursor)
            fill = s.surfaceContainerHighest;
        else if (hover)
            fill = withAlpha(s.onSurface, 0.08);
        if (fill.alpha() > 0) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(box, 6, 6);
        }
        // The outline appears only while the list itself has the focus. While the user types in
        // the search field, the highlighted row shows by its fill alone.
        if (cursor && (option.state & QStyle::State_HasFocus)) {
            painter->setPen(QPen(s.primary, 1));
            painter->setBrush(Qt::NoBrush);
            // Half a pixel inwards puts the one pixel line on pixel centres, so its straight edges
            // stay sharp.
            painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }

        QRect content = option.rect.adjusted(12, 0, -12, 0);
        const QColor text = current ? s.onSecondaryContainer : s.onSurface;
        const QColor muted = current ? s.onSecondaryContainer : s.onSurfaceVariant;
        if (current) {
            // In a row from 0 with a width of 400, `content` runs from 12 to 387, the tick starts
            // at 369 and the remaining space ends at 361.
            const QRect tick(content.right() - 18, content.center().y() - 9, 18, 18);
            ThemeIcons::icon(IconName::check, IconRole::primary).paint(painter, tick);
            content.setRight(tick.left() - 8);
        }
        const QString price = index.data(ModelPickerListModel::PriceRole).toString();
        if (!price.isEmpty()) {
            const QFont font = theme.typeScale.labelMedium.font(theme.fontFamily);
            painter->setFont(font);
            painter->setPen(muted);
            // The price is measured and gets its full width, so a long model name is shortened and
            // the price is not.
            const int width = QFontMetrics(font).horizontalAdvance(price);
            const QRect priceBox(content.right() - width, content.top(), width, content.height());
            painter->drawText(priceBox, Qt::AlignRight | Qt::AlignVCenter, price);
            content.setRight(priceBox.left() - 12);
        }
        const QString title = index.data(Qt::DisplayRole).toString();
        const QString subtitle = index.data(ModelPickerListModel::SubtitleRole).toString();
        const QFont titleFont = theme.typeScale.bodyLarge.font(theme.fontFamily);
        const QFontMetrics titleMetrics(titleFont);
        painter->setFont(titleFont);
        painter->setPen(text);
        if (subtitle.isEmpty()) {
            painter->drawText(content, Qt::AlignLeft | Qt::AlignVCenter,
                              titleMetrics.elidedText(title, Qt::ElideRight, content.width()));
        } else {
            const QFont subFont = theme.typeScale.bodySmall.font(theme.fontFamily);
            const QFontMetrics subMetrics(subFont);
            const int total = titleMetrics.height() + subMetrics.height();
            // Centres the two lines as one block: with heights of 20 and 16 in a row of 48, the
            // title starts 6 below the top.
            const int top = content.top() + (content.height() - total) / 2;
            painter->drawText(QRect(content.left(), top, content.width(), titleMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              titleMetrics.elidedText(title, Qt::ElideRight, content.width()));
            painter->setFont(subFont);
            painter->setPen(muted);
            painter->drawText(QRect(content.left(), top + titleMetrics.height(), content.width(),
                                    subMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              subMetrics.elidedText(subtitle, Qt::ElideMiddle, content.width()));
        }
        painter->restore();
    }
};

// Plain text matters here because the error page puts messages from outside the dialog into such a
// label.
QLabel* mutedLabel(const QString& text = QString())
{
    auto* label = new QLabel(text);
    label->setProperty("textTone", u"variant"_s);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

ModelPickerDialog::ModelPickerDialog(const Options& options, Listing listing,
                                     const PricingCatalog& catalog, QWidget* parent)
    : ButtonDialog(parent)
    , m_options(options)
    , m_listing(std::move(listing))
{
    const QString title = provider_settings::tierTitle(options.tier);
    setObjectName(u"modelPicker"_s);
    setWindowTitle(title);
    setAccessibleName(title);
    m_model =
        new ModelPickerListModel(options.provider, options.group, catalog, options.currentId, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(title);
    heading->setProperty("textStyle", u"titleMedium"_s);
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);

    auto* content = new QWidget;
    content->setObjectName(u"modelPickerContent"_s);
    content->setFixedSize(kContentSize);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(4);
    m_search = new QLineEdit;
    m_search->setObjectName(u"modelSearch"_s);
    m_search->setAccessibleName(u"Search or type a model id"_s);
    m_search->setPlaceholderText(u"Search or type a model id…"_s);
    m_search->addAction(ThemeIcons::icon(IconName::search), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(false);
    // The filter lets the dialog see Enter and Down before the field does; the list gets the same
    // filter for Enter and Up.
    m_search->installEventFilter(this);
    searchRow->addWidget(m_search, 1);
    m_refresh = settings_widgets::iconButton(IconName::refresh, u"Refresh model list"_s);
    m_refresh->setObjectName(u"refreshModels"_s);
    searchRow->addWidget(m_refresh);
    column->addLayout(searchRow);

    // "Use "my-model"": any id the provider accepts, listed or not.
    m_custom = new QPushButton;
    m_custom->setObjectName(u"customModelRow"_s);
    m_custom->setProperty("themeRole", u"listRow"_s);
    m_custom->setCursor(Qt::PointingHandCursor);
    // Keeps QDialog from treating this row as a candidate for its default button.
    m_custom->setAutoDefault(false);
    m_custom->setMinimumHeight(kRowHeight);
    auto* customLayout = new QHBoxLayout(m_custom);
    customLayout->setContentsMargins(12, 4, 12, 4);
    customLayout->setSpacing(12);
    auto* customIcon = new QLabel;
    customIcon->setPixmap(ThemeIcons::icon(IconName::edit, IconRole::primary).pixmap(18, 18));
    // Mouse events pass through the icon and the title, so the whole row behaves as one button.
    customIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    customLayout->addWidget(customIcon);
    auto* customTexts = new QVBoxLayout;
    customTexts->setSpacing(0);
    m_customTitle = new QLabel;
    m_customTitle->setTextFormat(Qt::PlainText);
    m_customTitle->setProperty("textStyle", u"bodyLarge"_s);
    m_customTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    customTexts->addWidget(m_customTitle);
    customLayout->addLayout(customTexts, 1);
    m_custom->hide();
    column->addWidget(m_custom);

    // The busy page has to be added first, because render() selects it by index 0; the other pages
    // are selected by widget and can be in any order.
    m_area = new QStackedLayout;
    m_busy = new BusyIndicator(32);
    auto* busyPage = new QWidget;
    auto* busyLayout = new QVBoxLayout(busyPage);
    busyLayout->addWidget(m_busy, 0, Qt::AlignCenter);
    m_area->addWidget(busyPage);

    m_errorPage = new QWidget;
    m_errorPage->setObjectName(u"modelListError"_s);
    auto* errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->setContentsMargins(24, 0, 24, 0);
    errorLayout->setSpacing(12);
    errorLayout->addStretch();
    auto* cloud = new QLabel;
    cloud->setPixmap(ThemeIcons::icon(IconName::cloudOff, IconRole::error).pixmap(40, 40));
    cloud->setAlignment(Qt::AlignHCenter);
    errorLayout->addWidget(cloud);
    m_errorText = mutedLabel();
    m_errorText->setObjectName(u"modelListErrorText"_s);
    m_errorText->setAlignment(Qt::AlignHCenter);
    // Lets the user select and copy the message.
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLayout->addWidget(m_errorText);
    m_retry = settings_widgets::outlinedButton(IconName::refresh, u"Retry"_s);
    m_retry->setObjectName(u"retryModels"_s);
    errorLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch();
    m_area->addWidget(m_errorPage);

    m_empty = mutedLabel(u"No matching models. Type a model id above to use a custom one."_s);
    m_empty->setObjectName(u"noMatchingModels"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_area->addWidget(m_empty);

    m_list = new QListView;
    m_list->setObjectName(u"modelList"_s);
    m_list->setAccessibleName(u"Models"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ModelRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->installEventFilter(this);
    m_area->addWidget(m_list);
    column->addLayout(m_area, 1);

    m_footer = mutedLabel();
    m_footer->setObjectName(u"modelCount"_s);
    m_footer->setProperty("textStyle", u"bodySmall"_s);
    column->addWidget(m_footer);
    layout->addWidget(content);

    auto* buttons = new QHBoxLayout;
    m_clear = settings_widgets::textButton(u"Clear"_s);
    m_clear->setObjectName(u"clearModel"_s);
    // Clearing is offered only when the tier has a model to clear.
    m_clear->setVisible(options.currentId.has_value());
    buttons->addWidget(m_clear);
    buttons->addStretch();
    auto* cancel = settings_widgets::textButton(u"Cancel"_s);
    cancel->setObjectName(u"cancelPicker"_s);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->setQuery(text);
        renderList();
    });
    connect(m_refresh, &QToolButton::clicked, this, [this] { discover(true); });
    connect(m_retry, &QPushButton::clicked, this, [this] { discover(true); });
    connect(m_custom, &QPushButton::clicked, this, [this] {
        // The candidate is asked for again at the click, so the id matches the current search text
        // and not the shortened title.
        if (const auto id = m_model->customCandidate())
            choose(id);
    });
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { choose(m_model->at(index.row()).id); });
    // An outcome that holds no id means "clear the model", whereas Cancel leaves m_outcome itself
    // unset.
    connect(m_clear, &QPushButton::clicked, this, [this] { choose(std::nullopt); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_search->setFocus();
    // Has to come after all widgets exist, since discover() calls render() at once and that
    // touches most of them. The first listing may come from the cache; Refresh and Retry force a
    // new one.
    discover(false);
}

ModelPickerDialog::~ModelPickerDialog() = default;

void ModelPickerDialog::discover(bool forceRefresh)
{
    // Each listing remembers its own number. If listing 1 is still out when listing 2 starts, its
    // answer finds m_generation at 2 and is dropped, so it can neither replace newer models nor
    // end the loading state too early.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    // Shows the busy page and disables Refresh before the request goes out.
    render();
    QFuture<QList<DiscoveredModel>> listed;
    try {
        listed = m_listing(forceRefresh);
    } catch (...) {
        // The listing can also throw before it returns a future. Wrapping that exception in a
        // failed future sends both kinds of failure through the one handler below.
        listed = QtFuture::makeExceptionalFuture<QList<DiscoveredModel>>(std::current_exception());
    }
    // A dialog that has closed takes nothing; the prices were merged on the way regardless.
    listed
        .then(this,
              [this, generation](const QList<DiscoveredModel>& models) {
                  if (generation != m_generation || m_outcome)
                      return;
                  m_model->setModels(models);
                  m_loading = false;
                  settings_trace::step(u"models listed: "_s + QString::number(models.size()));
                  render();
              })
        .onFailed(this, [this, generation] {
            if (generation != m_generation || m_outcome)
                return;
            m_error = model_listing::failureMessage(std::current_exception());
            m_loading = false;
            settings_trace::step(u"model list failed: "_s + *m_error);
            render();
        });
}

// Loading wins over an error, and an error over the list. The choice between the list and the
// empty page is left to renderList(), because it depends on the search text as well.
void ModelPickerDialog::render()
{
    m_refresh->setEnabled(!m_loading);
    if (m_loading) {
        m_area->setCurrentIndex(0);
        m_footer->hide();
    } else if (m_error) {
        m_errorText->setText(*m_error);
        m_errorPage->setAccessibleDescription(*m_error);
        m_area->setCurrentWidget(m_errorPage);
        m_footer->hide();
    } else {
        m_footer->setText(m_model->footerText());
        m_footer->show();
    }
    renderList();
}

// Runs on each change of the search text as well as after render(). The custom row is updated
// before the early return, so an id can be typed and used while the models are loading or after
// the listing failed.
void ModelPickerDialog::renderList()
{
    const std::optional<QString> custom = m_model->customCandidate();
    m_custom->setVisible(custom.has_value());
    if (custom) {
        const QString title = u"Use “%1” as a custom model id"_s.arg(*custom);
        // Of the 60, the row itself uses 54: two margins of 12, the icon of 18 and the spacing of
        // 12. The accessible name keeps the full id.
        m_customTitle->setText(m_customTitle->fontMetrics().elidedText(title, Qt::ElideMiddle,
                                                                       kContentSize.width() - 60));
        m_custom->setAccessibleName(title);
    }
    // Leaves the busy or error page in place while the user types.
    if (m_loading || m_error)
        return;
    if (m_model->rowCount() == 0) {
        m_area->setCurrentWidget(m_empty);
        return;
    }
    m_area->setCurrentWidget(m_list);
    // What was typed exactly, else the model in use, else the best match: Enter takes it.
    const int exact = m_model->exactRow();
    const int current = exact >= 0 ? exact : m_model->currentRow();
    // An exact match in row 4 wins over the model in use in row 2; without an exact match row 2 is
    // taken, and when both are -1 the first row is.
    const int row = current >= 0 ? current : 0;
    m_list->setCurrentIndex(m_model->index(row));
    // A row that was found is brought to the middle; the fallback row starts the list from its
    // top.
    if (current >= 0)
        m_list->scrollTo(m_model->index(row), QAbstractItemView::PositionAtCenter);
    else
        m_list->scrollToTop();
}

void ModelPickerDialog::choose(const std::optional<QString>& modelId)
{
    // Set before accept(), so that the choice is in place once the dialog reports its result and a
    // listing that arrives later is ignored.
    m_outcome = Outcome{modelId};
    accept();
}

// Returning true ends the handling of a key here. Keys that are not dealt with go on to the base
// class and then to the field or the list as usual.
bool ModelPickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == m_search) {
        // The list keeps its current row while another page is in front, so the visible page is
        // checked too; otherwise Enter could choose a model the user cannot see.
        const bool listShown =
            m_area->currentWidget() == m_list && m_list->currentIndex().isValid();
        if (enter) {
            // The highlighted model; what was typed only when no model matches it.
            if (listShown)
                choose(m_model->at(m_list->currentIndex().row()).id);
            else if (const auto id = m_model->customCandidate())
                choose(id);
            // Enter is used up even when there was nothing to choose, so it does not travel on to
            // the dialog.
            return true;
        }
        if (key == Qt::Key_Down && listShown) {
            // The first Down already moves the highlight, as in any search list.
            const int next = std::min(m_list->currentIndex().row() + 1, m_model->rowCount() - 1);
            m_list->setCurrentIndex(m_model->index(next));
            m_list->setFocus(Qt::TabFocusReason);
            return true;
        }
    } else if (watched == m_list) {
        if (enter && m_list->currentIndex().isValid()) {
            choose(m_model->at(m_list->currentIndex().row()).id);
            return true;
        }
        // Up on the first row leads back to the search field. An invalid index has row -1, so this
        // also works when no row is highlighted.
        if (key == Qt::Key_Up && m_list->currentIndex().row() <= 0) {
            m_search->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
