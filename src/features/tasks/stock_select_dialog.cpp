/*
 * Builds the stock-picking overlay. The dialog holds the full stock list, the query and the ticked
 * codes. `refresh` filters the list through `filterStocks` into `StockChoiceModel` and picks which
 * page of the stacked body is shown. `ChoiceList` turns a press and a release on the same row into
 * `toggleRow`, which edits `selected_` and asks the model to repaint its check states. The model
 * reads ticks back through its `isSelected` callback, so the selection lives only in the dialog.
 * `ask` creates the dialog, copies the selection when "确定" is clicked, and returns it only for
 * answer code 1.
 */
#include "features/tasks/stock_select_dialog.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/tasks/task_create_rules.h"
#include "features/tasks/task_overlay_scroll.h"
#include "features/tasks/task_page_layers.h"
#include "features/tasks/task_row_style.h"
#include "features/tasks/task_search_field.h"
#include "utils/dialog_answer.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QWidget *centredText(const QString &text, QWidget *parent) {
    auto *t = new StyledText(text, AppFonts::ui(AppFonts::Size::body), tokenOf(&AppColors::textTertiary), parent);
    t->setAlignment(Qt::AlignCenter);
    return t;
}

}  // namespace

// ---- model ----

int StockChoiceModel::rowCount(const QModelIndex &parent) const {
    // A flat list: only the invisible root has rows, and a valid parent index has none.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant StockChoiceModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    const QJsonObject &o = rows_.at(index.row());
    if (role == Qt::DisplayRole) return stockNameOf(o);
    // The tick is not stored in the model but asked of the callback on every read, which is why
    // `refreshChecks` only has to signal. Without a callback every row is unchecked.
    if (role == Qt::CheckStateRole) return isSelected && isSelected(stockCodeOf(o)) ? Qt::Checked : Qt::Unchecked;
    return {};
}

void StockChoiceModel::setRows(const QList<QJsonObject> &rows) {
    // An equal list leaves the model and the view untouched, so a query that yields the same rows
    // does not reset the list.
    if (rows == rows_) return;
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

void StockChoiceModel::refreshChecks() {
    // With no rows, `index(-1)` would be an invalid range, so nothing is signalled.
    if (rows_.isEmpty()) return;
    // Only `CheckStateRole` is named, so views repaint the ticks without relaying out the rows.
    Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::CheckStateRole});
}

// ---- row ----

QSize StockChoiceDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    // Every row gets the same height `kHeight`, whatever the option or the index.
    return {1, kHeight};
}

void StockChoiceDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const StockChoiceModel *>(index.model());
    // Rows of any other model are left unpainted.
    if (!model) return;
    const QJsonObject &o = model->at(index.row());
    const auto s = TaskPalette::StockChoiceStyle::of(AppTheme::brightnessOf(option.widget));
    // The tick is read through `data()`, so it goes through the same `isSelected` callback as the
    // model.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The row rect is shrunk by `insetV` at top and bottom, so hover backgrounds of neighbouring
    // rows do not touch.
    const QRect r = option.rect.adjusted(0, s.insetV, 0, -s.insetV);
    if (option.state & QStyle::State_MouseOver) {
        p->setPen(Qt::NoPen);
        p->setBrush(s.hover);
        p->drawRoundedRect(QRectF(r), s.radius, s.radius);
    }
    // The box sits `boxLeft` in from the row's left edge and is centred vertically: its top is the
    // row's centre y minus half of `boxSize`.
    const QRectF box(r.left() + s.boxLeft, r.center().y() - s.boxSize / 2, s.boxSize, s.boxSize);
    if (checked) {
        p->setPen(Qt::NoPen);
        p->setBrush(s.accent);
        p->drawRoundedRect(box, s.boxRadius, s.boxRadius);
        p->setFont(AppFonts::icons(s.tickSize));
        p->setPen(s.tick);
        p->drawText(box, Qt::AlignCenter, QString(QChar(TaskGlyphs::kCheck)));
    } else {
        // A pen is stroked centred on its path, so insetting by half the ring width keeps the
        // whole stroke inside the box. For example, a ring width of 1.5 gives an inset of 0.75.
        const qreal inset = s.ringWidth / 2;
        p->setPen(QPen(s.ring, s.ringWidth));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), s.boxRadius, s.boxRadius);
    }
    const QFont codeFont = AppFonts::number(s.codeSize);
    const QString code = stockCodeOf(o);
    const int codeWidth = QFontMetrics(codeFont).horizontalAdvance(code);
    const int x = int(box.right()) + s.gap, right = r.right() - s.padding;
    const QFont nameFont = AppFonts::ui(s.nameSize);
    p->setFont(nameFont);
    p->setPen(s.name);
    // The name fills the space between the box and the code. For example, with `right` = 407, a
    // code width of 50, a gap of 10 and x = 40, the name gets 307 px and is elided to fit. The
    // code is never elided.
    const int nameWidth = right - codeWidth - s.gap - x;
    p->drawText(QRect(x, r.top(), nameWidth, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(nameFont).elidedText(stockNameOf(o), Qt::ElideRight, nameWidth));
    p->setFont(codeFont);
    p->setPen(s.code);
    p->drawText(QRect(right - codeWidth, r.top(), codeWidth, r.height()), Qt::AlignVCenter | Qt::AlignRight, code);
    p->restore();
}

namespace {

// Taps on a row tick or untick it.
class ChoiceList : public QListView {
public:
    // Mouse tracking is needed for the delegate's `State_MouseOver` hover. No selection and no
    // focus leave ticking to the tap callback alone.
    ChoiceList(std::function<void(int)> onTap, QWidget *parent) : QListView(parent), onTap_(std::move(onTap)) {
        setSelectionMode(QAbstractItemView::NoSelection);
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setMouseTracking(true);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        viewport()->setCursor(Qt::PointingHandCursor);
        useSlimScrollBar(this, kTaskScrollBar);
    }

protected:
    // The base press handler is not called, so the view does no selection or editing. The handler
    // only remembers the pressed row, or -1 outside any row.
    void mousePressEvent(QMouseEvent *e) override {
        const QModelIndex i = indexAt(e->position().toPoint());
        pressed_ = i.isValid() ? i.row() : -1;
        e->accept();
    }
    // A tap counts only when the release lands on the same row as the press, so dragging from one
    // row to another ticks nothing. `pressed_` is cleared before the callback runs.
    void mouseReleaseEvent(QMouseEvent *e) override {
        const QModelIndex i = indexAt(e->position().toPoint());
        const int row = pressed_;
        pressed_ = -1;
        e->accept();
        if (i.isValid() && i.row() == row && onTap_) onTap_(row);
    }
    // A double-click is handled as another press, so its release toggles again: each click of a
    // double-click toggles the row once.
    void mouseDoubleClickEvent(QMouseEvent *e) override { mousePressEvent(e); }

private:
    std::function<void(int)> onTap_;
    int pressed_ = -1;
};

}  // namespace

// ---- dialog ----

QCoro::Task<std::optional<QStringList>> StockSelectDialog::ask(QPointer<QWidget> context, QList<QJsonObject> stocks,
                                                               QStringList initialSelected, bool loading) {
    // When the asking view is already gone, no dialog is created.
    if (!context) co_return std::nullopt;
    auto *dialog = new StockSelectDialog(context->window(), std::move(stocks), std::move(initialSelected), loading);
    // The selection is copied into shared storage at the "确定" click, so the result does not depend
    // on the dialog still existing when the await resumes.
    auto chosen = std::make_shared<QStringList>();
    connect(dialog->confirmButton(), &QAbstractButton::clicked, dialog,
            [dialog, chosen] { *chosen = dialog->selected(); });
    const int code = co_await awaitAnswer(context, dialog);
    // Only code 1, from "确定", yields a list. Code 0 from "关闭" and any other code give `nullopt`.
    if (code != 1) co_return std::nullopt;
    co_return *chosen;
}

StockSelectDialog::StockSelectDialog(QWidget *window, QList<QJsonObject> stocks, QStringList initialSelected,
                                     bool loading)
    : OverlayDialog(window, taskDialogFrame(kWidth, 0.7)),
      stocks_(std::move(stocks)),
      selected_(std::move(initialSelected)),
      loading_(loading),
      model_(new StockChoiceModel(this)) {
    setObjectName(QStringLiteral("StockSelectDialog"));
    // The callback captures `this`. The model is a child of the dialog, so it is destroyed with
    // the dialog.
    model_->isSelected = [this](const QString &code) { return selected_.contains(code); };
    auto *col = new QVBoxLayout(box());
    col->setContentsMargins(20, 18, 20, 16);
    col->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *icon = new IconView(
        QString(QChar(TaskGlyphs::kStockPicker)), 20, [](const QWidget *) { return TaskPalette::cron(); }, box());
    icon->setFixedSize(20, 20);
    head->addWidget(icon);
    head->addWidget(
        new StyledText(QStringLiteral("选择分析标的"), AppFonts::ui(AppFonts::Size::subtitle, AppFonts::kSemiBold),
                       tokenOf(&AppColors::textPrimary), box()),
        1);
    count_ = new StyledText(QString(), AppFonts::ui(AppFonts::Size::compact), tokenOf(&AppColors::textTertiary), box());
    head->addWidget(count_);
    col->addLayout(head);

    search_ = new TaskSearchField(true, box(), QStringLiteral("搜索股票名称/首字母/代码..."));
    connect(search_, &TaskSearchField::edited, this, &StockSelectDialog::setQuery);
    // The text is cleared with `setTextSilently`, so no `edited` signal follows, and the query is
    // reset here instead.
    connect(search_, &TaskSearchField::clearRequested, this, [this] {
        search_->setTextSilently(QString());
        setQuery(QString());
    });
    col->addWidget(search_);

    body_ = new QStackedWidget(box());
    body_->setMinimumHeight(240);
    loadingView_ = centredText(QStringLiteral("加载中..."), body_);
    noMatch_ = centredText(QStringLiteral("无匹配股票"), body_);
    none_ = centredText(QStringLiteral("暂无可选股票"), body_);
    list_ = new ChoiceList([this](int row) { toggleRow(row); }, body_);
    list_->setModel(model_);
    list_->setItemDelegate(new StockChoiceDelegate(list_));
    // The page order in the stack does not matter: `bodyMode` and `refresh` compare widget
    // pointers, not indexes.
    for (QWidget *w : {loadingView_, static_cast<QWidget *>(list_), noMatch_, none_}) body_->addWidget(w);
    col->addWidget(body_, 1);

    auto *foot = new QHBoxLayout;
    foot->setSpacing(12);
    foot->addStretch(1);
    close_ = new StyledButton(TaskPalette::dialogButton(), QStringLiteral("关闭"), box());
    confirm_ = new StyledButton(TaskPalette::dialogButton(TaskPalette::running()), QStringLiteral("确定"), box());
    foot->addWidget(close_);
    foot->addWidget(confirm_);
    col->addLayout(foot);
    // "关闭" answers 0 and "确定" answers 1.
    connect(close_, &QAbstractButton::clicked, this, [this] { answer(0); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] { answer(1); });
    // Runs `refresh` before `open`, so the count and the right page are in place when the dialog
    // first shows.
    refresh();
    open();
}

QString StockSelectDialog::countText() const {
    return QStringLiteral("已选 %1 项").arg(selected_.size());
}

void StockSelectDialog::toggleRow(int row) {
    // `row` indexes the filtered rows in the model, not `stocks_`. Out-of-range rows are ignored.
    if (row < 0 || row >= model_->rowCount()) return;
    const QString code = stockCodeOf(model_->at(row));
    // `append` keeps the order in which codes were ticked. For example, ticking A, then B, then
    // unticking A leaves [B].
    if (selected_.contains(code))
        selected_.removeAll(code);
    else
        selected_.append(code);
    // Only the count and the ticks are updated. The filtered rows and the page stay as they are.
    count_->setText(countText());
    model_->refreshChecks();
}

void StockSelectDialog::setQuery(const QString &query) {
    query_ = query;
    refresh();
}

QString StockSelectDialog::bodyMode() const {
    QWidget *w = body_->currentWidget();
    if (w == loadingView_) return QStringLiteral("loading");
    if (w == list_) return QStringLiteral("list");
    // Any widget other than the loading view and the list reports "no-match" or "none".
    return w == noMatch_ ? QStringLiteral("no-match") : QStringLiteral("none");
}

void StockSelectDialog::refresh() {
    count_->setText(countText());
    const QList<QJsonObject> listed = filterStocks(stocks_, query_);
    model_->setRows(listed);
    // `loading_` wins over rows: even with stocks to show, the loading page is shown. Otherwise,
    // no rows with an empty query shows `none_`, and no rows with, say, query "x" shows
    // `noMatch_`.
    if (loading_)
        body_->setCurrentWidget(loadingView_);
    else if (!listed.isEmpty())
        body_->setCurrentWidget(list_);
    else
        body_->setCurrentWidget(query_.isEmpty() ? none_ : noMatch_);
}
