#pragma once

// "添加自选": finds a stock in the watchlist page's copy of the dictionary and adds it. Centred over
// the window on a dimmed layer; a tap outside, Escape or "关闭" closes it.

#include "design/tokens/watchlist_palette.h"
#include "design/widgets/overlay_dialog.h"
#include "features/watchlist/add_stock_search.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <memory>

class QAbstractButton;
class QStackedWidget;
class StyledText;
class WatchlistSearchField;

// The shown results and, while more were found, one more row for "加载更多".
class AddStockResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit AddStockResultsModel(AddStockSearch *search, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool isMoreRow(int row) const { return hasMoreRow_ && row == shownCount_; }
    AddStockSearch *search() const { return search_; }

private:
    void reset();
    void append(qsizetype from, qsizetype count);
    void sync();

    AddStockSearch *search_;
    qsizetype shownCount_ = 0;
    bool hasMoreRow_ = false;
};

class AddStockResultsView : public QListView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = WatchlistPalette::DialogStyle{}.rowHeight,
                         kMoreRowHeight = WatchlistPalette::DialogStyle{}.moreRowHeight;
    explicit AddStockResultsView(AddStockResultsModel *model, QWidget *parent = nullptr);
    AddStockResultsModel *resultsModel() const { return model_; }
    // The row's "添加" (or "加载更多") button, in viewport coordinates; empty when the row has none.
    QRect buttonRect(int row) const;
    int hoveredRow() const { return hoverRow_; }
    bool buttonHovered() const { return hoverButton_; }

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHover(int row, bool button);
    AddStockResultsModel *model_;
    int hoverRow_ = -1;
    bool hoverButton_ = false;
    int pressedRow_ = -1;
};

class AddStockDialog : public OverlayDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 420, kContentHeight = 480;

    // Opens the dialog over `context`'s window; returns at once.
    static AddStockDialog *open(QWidget *context, WatchlistState *page, std::shared_ptr<WatchlistTimers> timers = {});
    AddStockDialog(QWidget *window, WatchlistState *page, std::shared_ptr<WatchlistTimers> timers = {});

    AddStockSearch &search() { return *search_; }
    WatchlistSearchField *field() const { return field_; }
    AddStockResultsView *results() const { return results_; }
    QAbstractButton *closeButton() const { return close_; }
    // The text shown in place of the list ("输入至少2个字符开始搜索" or "未找到相关股票"); empty while
    // the list shows.
    QString areaText() const;
    void close();

    static QList<AddStockDialog *> shownIn(QWidget *window);

protected:
    int boxHeightFor(int, int) override { return box()->sizeHint().height(); }
    void dismiss() override { close(); }

private:
    void rebuild();

    AddStockSearch *search_;
    WatchlistSearchField *field_;
    QStackedWidget *area_;
    StyledText *hint_;
    StyledText *nothing_;
    AddStockResultsView *results_;
    QAbstractButton *close_;
};
