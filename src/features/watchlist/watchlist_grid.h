#pragma once

// The watchlist grid: a list model of cards, a delegate that paints one card, and a list view in a
// wrapping left-to-right flow that lays out and paints only the cards in view.

#include "design/tokens/watchlist_palette.h"
#include "design/widgets/card_grid.h"
#include "design/widgets/keyed_rows_model.h"
#include "features/watchlist/watchlist_rules.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTimer>
#include <functional>
#include <optional>

class WatchlistModel : public KeyedRowsModel<WatchlistRules::DisplayStock> {
    Q_OBJECT
public:
    enum Role { CodeRole = Qt::UserRole + 1, IndustryRole, PinnedRole };

    using KeyedRowsModel::KeyedRowsModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    int rowOf(const QString &code) const;
    // Replaces the rows, announcing only what changed (rows are named by their code; one card that
    // moved, pinned or unpinned, is a move).
    void setStocks(const QList<WatchlistRules::DisplayStock> &rows);
};

// The parts of a card a pointer can be over.
enum class CardPart { none, card, pin, remove, chat };

// Where the parts of a card lie within its grid cell.
struct CardLayout {
    QRectF card, badge, name, code, pin, remove, industry, chat;
    static inline const int kGap = WatchlistPalette::CardStyle{}.gap;  // between cards
    static CardLayout of(const QRect &cell, const WatchlistRules::DisplayStock &stock);
};

class WatchlistGridView;

class StockCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit StockCardDelegate(WatchlistGridView *view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    WatchlistGridView *view_;
};

class WatchlistGridView : public QListView {
    Q_OBJECT
public:
    static constexpr int kWideColumns = 4, kNarrowColumns = 2;
    static constexpr int kWideCardHeight = 118, kNarrowCardHeight = 124;
    static constexpr int kWideWindow = 900;  // logical width of the window for four columns
    static constexpr int kHoverMs = 180;
    static constexpr int kTooltipDelayMs = 500;

    explicit WatchlistGridView(QWidget *parent = nullptr);

    void setStockModel(WatchlistModel *model);
    WatchlistModel *stockModel() const { return model_; }
    // The window's width picks the columns and the card height.
    void setWindowWidth(int windowWidth);
    int columns() const { return columns_; }
    int cardHeight() const { return cardHeight_; }
    // The room the layout keeps at the right for the scroll bar.
    int scrollBarExtent() const;

    // In viewport coordinates.
    CardPart partAt(const QPoint &pos, int *row = nullptr) const;
    QRect partRect(int row, CardPart part) const;
    // How far the hover look has faded in for a card, 0 to 1.
    qreal hoverLevel(const QString &code) const { return hover_.level(code); }
    CardPart hoveredPart(const QString &code) const { return code == hover_.hovered() ? hoverPart_ : CardPart::none; }
    static QString tooltipFor(CardPart part, bool pinned);

Q_SIGNALS:
    // A click on a card's part.
    void chatRequested(const QString &code, const QString &name);
    void deleteRequested(const QString &code, const QString &name);
    void pinToggleRequested(const QString &code, bool pin);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateGrid();
    void setHover(const QString &code, CardPart part);
    // Cards that moved, came or went leave another card under a pointer that did not move: the
    // hover and its tooltip go to that card, once the grid is laid out again.
    void rowsChangedUnderPointer();
    void hoverFromPointer();
    void updateCard(const QString &code);
    void showTooltip();

    WatchlistModel *model_ = nullptr;
    int windowWidth_ = 0;
    int columns_ = kNarrowColumns;
    int cardHeight_ = kNarrowCardHeight;

    CardPart hoverPart_ = CardPart::none;
    HoverFades<QString> hover_{kHoverMs, QString(), [this](const QString &code) { updateCard(code); }};
    QTimer tooltipTimer_;
    std::optional<QPoint> pointer_;  // in the viewport, while it is there
    bool rehoverQueued_ = false;
    int pressedRow_ = -1;
    CardPart pressedPart_ = CardPart::none;
};
