/*
 * Builds the add-to-watchlist dialog: a search field over an area that shows a hint, a result list
 * or a no-match message, plus a close button. AddStockSearch holds the query and results, and the
 * field's edits go to it. Its changed signal makes the dialog pick the area page.
 * AddStockResultsModel mirrors its shown list, plus an optional trailing load-more row, by
 * following its reset, append and change signals. AddStockResultsView tracks the hover and pressed
 * rows. On a release over the same row's button it either loads more or starts adding the stock.
 * ResultDelegate paints each row from the search's state.
 */
#include "features/watchlist/add_stock_dialog.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/watchlist_palette.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/watchlist/watchlist_widgets.h"
#include "utils/async.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr char16_t kAddCircleGlyph = 0xe148;  // plus in a circle, outlined
const QString kHintText = QStringLiteral("输入至少2个字符开始搜索");
const QString kNothingText = QStringLiteral("未找到相关股票");
const QString kMoreText = QStringLiteral("加载更多");

// The one font for the load-more text and for every add-button label.
QFont addStockDialogButtonFont(const WatchlistPalette::DialogStyle &s) {
    return AppFonts::ui(s.buttonSize, s.buttonWeight);
}

// Paints rows from the search's shown list rather than the model's data, and asks the view for
// hover state and button rects. The painted button therefore matches the area the view hit-tests.
class ResultDelegate : public QStyledItemDelegate {
public:
    explicit ResultDelegate(AddStockResultsView *view) : QStyledItemDelegate(view), view_(view) {}

    // Only the height matters; the load-more row has its own height.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override {
        return {0, view_->resultsModel()->isMoreRow(index.row()) ? AddStockResultsView::kMoreRowHeight
                                                                 : AddStockResultsView::kRowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        AddStockResultsModel *model = view_->resultsModel();
        AddStockSearch *search = model->search();
        const WatchlistPalette::DialogStyle s = WatchlistPalette::dialogOf(view_);
        QPainter &p = *painter;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRect r = option.rect;
        const bool rowHovered = view_->hoveredRow() == index.row();
        const QRect button = view_->buttonRect(index.row());
        const bool buttonHovered = rowHovered && view_->buttonHovered();
        // The load-more row has no row highlight, only the centred text, with a fill when the
        // pointer is on its button.
        if (model->isMoreRow(index.row())) {
            if (buttonHovered) {
                p.setPen(Qt::NoPen);
                p.setBrush(s.addHoverFill);
                p.drawRoundedRect(QRectF(button), s.buttonRadius, s.buttonRadius);
            }
            p.setFont(addStockDialogButtonFont(s));
            p.setPen(s.moreText);
            p.drawText(button, Qt::AlignCenter, kMoreText);
            p.restore();
            return;
        }
        // Entry rows come first, so a row number is also the index into shown().
        const StockDictItem &entry = search->shown().at(index.row());
        if (rowHovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(s.rowHover);
            // The hover background is inset by rowInsetV above and below, leaving a gap between
            // highlighted rows.
            p.drawRoundedRect(QRectF(r).adjusted(0, s.rowInsetV, 0, -s.rowInsetV), s.rowRadius, s.rowRadius);
        }
        const int left = r.left() + s.rowPadding;
        // Name and industry text end textGap before the button and are elided to fit.
        const int textRight = button.left() - s.textGap;
        p.setFont(AppFonts::ui(s.nameSize, s.nameWeight));
        p.setPen(s.name);
        p.drawText(QRect(left, r.top() + s.nameTop, textRight - left, s.nameHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(p.font()).elidedText(entry.name, Qt::ElideRight, textRight - left));
        p.setFont(AppFonts::number(s.codeSize));
        p.setPen(s.code);
        // The code is measured so the industry name can follow it, industryGap further on.
        const int codeW = QFontMetrics(p.font()).horizontalAdvance(entry.code);
        p.drawText(QRect(left, r.top() + s.codeTop, codeW + s.codeSlack, s.codeHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, entry.code);
        if (!entry.industryName.isEmpty()) {
            p.setFont(AppFonts::ui(s.industrySize));
            p.setPen(s.industry);
            const int x = left + codeW + s.industryGap;
            // qMax keeps a narrow row from giving a negative width.
            p.drawText(QRect(x, r.top() + s.codeTop, qMax(0, textRight - x), s.codeHeight),
                       Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetrics(p.font()).elidedText(entry.industryName, Qt::ElideRight, qMax(0, textRight - x)));
        }
        QString label;
        QColor ink;
        // Already in the watchlist wins over being added, which wins over plain add. Only the
        // plain add button shows a hover fill.
        if (search->isAdded(entry.code)) {
            label = QStringLiteral("已添加");
            ink = s.addedText;
        } else if (search->addingCode() == entry.code) {
            label = QStringLiteral("添加中…");
            ink = s.addingText;
        } else {
            label = QStringLiteral("添加");
            ink = s.addText;
            if (buttonHovered) {
                p.setPen(Qt::NoPen);
                p.setBrush(s.addHoverFill);
                p.drawRoundedRect(QRectF(button), s.buttonRadius, s.buttonRadius);
            }
        }
        p.setFont(addStockDialogButtonFont(s));
        p.setPen(ink);
        p.drawText(button, Qt::AlignCenter, label);
        p.restore();
    }

private:
    AddStockResultsView *view_;
};

// Returns a token resolved per widget, so the hint colour follows the dialog's theme.
ColorToken hintColour() {
    return [](const QWidget *w) { return WatchlistPalette::dialogOf(w).hint; };
}

}  // namespace

// ---- model ----

AddStockResultsModel::AddStockResultsModel(AddStockSearch *search, QObject *parent)
    : QAbstractListModel(parent), search_(search) {
    // The model follows the search's three signals. The reset in the constructor picks up results
    // that already exist.
    connect(search, &AddStockSearch::resultsReset, this, &AddStockResultsModel::reset);
    connect(search, &AddStockSearch::appended, this, &AddStockResultsModel::append);
    connect(search, &AddStockSearch::changed, this, &AddStockResultsModel::sync);
    reset();
}

int AddStockResultsModel::rowCount(const QModelIndex &parent) const {
    // The shown entries plus one when the load-more row is present.
    return parent.isValid() ? 0 : int(shownCount_ + (hasMoreRow_ ? 1 : 0));
}

QVariant AddStockResultsModel::data(const QModelIndex &index, int role) const {
    // Rows past the end and roles other than display give no data.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role != Qt::DisplayRole) return {};
    if (isMoreRow(index.row())) return kMoreText;
    return search_->shown().at(index.row()).name;
}

void AddStockResultsModel::reset() {
    beginResetModel();
    shownCount_ = search_->shown().size();
    hasMoreRow_ = search_->hasMore();
    endResetModel();
}

// Expects the new entries right after the rows already shown. Inserting at from puts them before
// the load-more row, which moves to the end. Any other from, or a count of zero or less, falls
// back to a reset. Example: with 20 shown, appended(20, 10) inserts rows 20 to 29 and leaves 30;
// appended(15, 10) resets.
void AddStockResultsModel::append(qsizetype from, qsizetype count) {
    if (from != shownCount_ || count <= 0) {
        reset();
        return;
    }
    beginInsertRows({}, int(from), int(from + count - 1));
    shownCount_ += count;
    endInsertRows();
}

// A changed entry count means a reset. Otherwise the load-more row, which sits at index
// shownCount_, is inserted or removed to match hasMore.
void AddStockResultsModel::sync() {
    if (shownCount_ != search_->shown().size()) {
        reset();
        return;
    }
    const bool more = search_->hasMore();
    if (more != hasMoreRow_) {
        const int row = int(shownCount_);
        if (more) {
            beginInsertRows({}, row, row);
            hasMoreRow_ = true;
            endInsertRows();
        } else {
            beginRemoveRows({}, row, row);
            hasMoreRow_ = false;
            endRemoveRows();
        }
    }
    // Buttons follow the adding code and the watchlist.
    if (shownCount_ > 0) Q_EMIT dataChanged(index(0), index(int(shownCount_ - 1)));
}

// ---- view ----

AddStockResultsView::AddStockResultsView(AddStockResultsModel *model, QWidget *parent)
    : QListView(parent), model_(model) {
    // Rows are not selectable or editable, and take no focus; clicks are handled only by the mouse
    // handlers below.
    setObjectName(QStringLiteral("AddStockResults"));
    setModel(model);
    setItemDelegate(new ResultDelegate(this));
    useSlimScrollBar(this, kWatchlistScrollBar);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(20);
    // Tracking on the viewport too, so moves arrive without a pressed button and keep the hover
    // and cursor current.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

// Returns an empty rect for rows out of range. The load-more button is centred in its row. An
// entry's button sits buttonRight from the right edge, centred vertically. The sizes come from the
// default DialogStyle.
QRect AddStockResultsView::buttonRect(int row) const {
    if (row < 0 || row >= model_->rowCount()) return {};
    const QRect r = visualRect(model_->index(row));
    const WatchlistPalette::DialogStyle s;
    if (model_->isMoreRow(row))
        return QRect(r.center().x() - s.moreWidth / 2, r.top() + (r.height() - s.moreHeight) / 2, s.moreWidth,
                     s.moreHeight);
    return QRect(r.right() - s.buttonRight - s.buttonWidth, r.top() + (r.height() - s.buttonHeight) / 2, s.buttonWidth,
                 s.buttonHeight);
}

// Does nothing when the state is unchanged. Otherwise it repaints only the old and new rows, which
// can be the same row when the pointer moves on or off its button.
void AddStockResultsView::setHover(int row, bool button) {
    if (row == hoverRow_ && button == hoverButton_) return;
    const int previous = hoverRow_;
    hoverRow_ = row;
    hoverButton_ = button;
    for (int r : {previous, row}) {
        if (r >= 0 && r < model_->rowCount()) viewport()->update(visualRect(model_->index(r)));
    }
}

void AddStockResultsView::mouseMoveEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const int row = index.isValid() ? index.row() : -1;
    const bool onButton = row >= 0 && buttonRect(row).contains(pos);
    setHover(row, onButton);
    // The pointing cursor shows only over a button, the one part of a row that acts.
    viewport()->setCursor(onButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AddStockResultsView::leaveEvent(QEvent *event) {
    // Clears the hover so the last row and button stop looking hovered.
    QListView::leaveEvent(event);
    setHover(-1, false);
}

// Only a left press inside a row's button records that row; any other press clears it. The event
// is accepted and not passed to QListView.
void AddStockResultsView::mousePressEvent(QMouseEvent *event) {
    event->accept();
    pressedRow_ = -1;
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && buttonRect(index.row()).contains(pos)) pressedRow_ = index.row();
}

// Handled as a fresh press, so the release after a double click acts again, like a second single
// click.
void AddStockResultsView::mouseDoubleClickEvent(QMouseEvent *event) {
    mousePressEvent(event);
}

void AddStockResultsView::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    // Clears the press before any early return, so a stale row never carries over.
    const int pressed = std::exchange(pressedRow_, -1);
    if (event->button() != Qt::LeftButton || pressed < 0) return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // The release must be on the pressed row and still inside its button; dragging off the button
    // cancels.
    if (!index.isValid() || index.row() != pressed || !buttonRect(pressed).contains(pos)) return;
    AddStockSearch *search = model_->search();
    if (model_->isMoreRow(pressed)) {
        search->loadMore();
        return;
    }
    const StockDictItem entry = search->shown().at(pressed);
    if (search->addingCode() == entry.code) return;  // "添加中…" is disabled
    detach(search->addFromDialog(entry));
}

// ---- dialog ----

AddStockDialog *AddStockDialog::open(QWidget *context, WatchlistState *page, std::shared_ptr<WatchlistTimers> timers) {
    // The dialog is parented on the context's top-level window.
    auto *dialog = new AddStockDialog(context->window(), page, std::move(timers));
    dialog->closeWith(context);  // a dialog of the shell goes with it
    return dialog;
}

namespace {

// A box as large as its content (less in a small window); a tap outside or Escape closes it.
OverlayDialog::Frame addStockDialogFrame() {
    // The dim colour is taken once from the light style, while the box fill is resolved per widget
    // and follows its brightness.
    OverlayDialog::Frame f;
    f.dim = fixedColor(WatchlistPalette::DialogStyle::of(Brightness::light).dim);
    f.width = 0;
    f.sideMargin = 12;
    f.verticalMargin = 12;
    f.boxFill = [](const QWidget *w) { return WatchlistPalette::dialogOf(w).boxFill; };
    f.radius = 18;
    return f;
}

}  // namespace

AddStockDialog::AddStockDialog(QWidget *window, WatchlistState *page, std::shared_ptr<WatchlistTimers> timers)
    : OverlayDialog(window, addStockDialogFrame()), search_(new AddStockSearch(page, std::move(timers), this)) {
    setObjectName(QStringLiteral("AddStockDialog"));
    QWidget *const box_ = box();
    auto *col = new QVBoxLayout(box_);
    col->setContentsMargins(24, 22, 24, 14);
    col->setSpacing(16);

    auto *head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(new IconView(
        AppIcons::named(kAddCircleGlyph), 22, [](const QWidget *w) { return WatchlistPalette::dialogOf(w).titleIcon; },
        box_));
    head->addWidget(new StyledText(
                        QStringLiteral("添加自选"), AppFonts::ui(AppFonts::Size::heading, AppFonts::kSemiBold),
                        [](const QWidget *w) { return WatchlistPalette::dialogOf(w).title; }, box_),
                    1);
    col->addLayout(head);

    auto *content = new QWidget(box_);
    // A fixed content size keeps the box the same size whichever area page is showing.
    content->setFixedSize(kContentWidth, kContentHeight);
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(12);
    field_ = new WatchlistSearchField(QStringLiteral("输入股票名称/首字母/代码搜索…"),
                                      WatchlistSearchField::Look::plain, content);
    inner->addWidget(field_);
    area_ = new QStackedWidget(content);
    hint_ = new StyledText(kHintText, AppFonts::ui(AppFonts::Size::compact), hintColour(), area_);
    hint_->setAlignment(Qt::AlignCenter);
    nothing_ = new StyledText(kNothingText, AppFonts::ui(AppFonts::Size::compact), hintColour(), area_);
    nothing_->setAlignment(Qt::AlignCenter);
    // The model is owned by the dialog and fed by the same search the dialog reads.
    results_ = new AddStockResultsView(new AddStockResultsModel(search_, this), area_);
    area_->addWidget(hint_);
    area_->addWidget(results_);
    area_->addWidget(nothing_);
    inner->addWidget(area_, 1);
    col->addWidget(content);

    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    close_ = new StyledButton(WatchlistPalette::dialogCloseButton(), QStringLiteral("关闭"), box_);
    actions->addWidget(close_);
    col->addLayout(actions);

    // Typing drives the search, and each change of the search's state picks the area page again.
    connect(field_, &WatchlistSearchField::textEdited, search_, &AddStockSearch::onSearchChanged);
    connect(search_, &AddStockSearch::changed, this, &AddStockDialog::rebuild);
    connect(close_, &QAbstractButton::clicked, this, &AddStockDialog::close);
    // The first page is picked before the dialog opens, and the field then gets focus for typing
    // at once.
    rebuild();
    OverlayDialog::open();
    field_->edit()->setFocus(Qt::OtherFocusReason);
}

QList<AddStockDialog *> AddStockDialog::shownIn(QWidget *window) {
    return OverlayDialog::shownIn<AddStockDialog>(window);
}

// The text of the hint or no-match page; empty while results are shown.
QString AddStockDialog::areaText() const {
    if (area_->currentWidget() == hint_) return hint_->text();
    if (area_->currentWidget() == nothing_) return nothing_->text();
    return {};
}

// Maps the search's area state onto one of the three stacked pages.
void AddStockDialog::rebuild() {
    switch (search_->area()) {
        case AddStockSearch::Area::hint:
            area_->setCurrentWidget(hint_);
            break;
        case AddStockSearch::Area::results:
            area_->setCurrentWidget(results_);
            break;
        case AddStockSearch::Area::nothing:
            area_->setCurrentWidget(nothing_);
            break;
    }
}

// Closing answers the dialog with 0.
void AddStockDialog::close() {
    answer(0);
}
