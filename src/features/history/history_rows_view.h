#pragma once

// What the sidebar's history list and the history page's card list share: the shell's rows
// through a HistoryRowsProxy (a search filter and a paging row at the end), the next page asked of
// the rows when the list is scrolled near its end, a change repainting only its rows, the row
// under the pointer, taps by part of a row, the spinner of the paging row, the mode badges'
// tooltips after a short rest, and the clock the time lines are read against.

#include "design/widgets/row_list_view.h"
#include "features/history/history_list_model.h"
#include "features/history/history_rows_proxy.h"
#include "features/home/shell_views.h"

#include <QDateTime>
#include <QPersistentModelIndex>
#include <QPointer>
#include <functional>
#include <optional>

class QTimer;
class QVariantAnimation;

class HistoryRowsView : public RowListView {
    Q_OBJECT
public:
    explicit HistoryRowsView(QWidget *parent = nullptr);

    void setHistoryModel(HistoryListModel *model);
    void setStatus(const HistoryViewStatus &status);
    HistoryRowsProxy *rows() const { return proxy_; }
    // The history rows shown (the paging row not counted).
    int rowCount() const { return proxy_->matchedCount(); }
    QModelIndex rowIndex(int row) const { return proxy_->index(row); }
    QRect rowRect(int row) const { return visualRect(rowIndex(row)); }

    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    QDateTime now() const { return now_(); }

    // The row under the pointer (invalid when none) and the part of it there.
    QModelIndex hoveredIndex() const { return hovered_; }
    int hoveredPart() const { return hoveredPart_; }
    bool isSpinning() const;
    qreal spinAngle() const;
    int paintedRows() const { return painted_; }  // rows painted so far, the paging row not counted
    void countPaint() const { ++painted_; }

    // The mode badge of a row in the viewport, empty when it shows none.
    virtual QRect tagRect(const QModelIndex &index) const = 0;

    static constexpr int kTipDelayMs = 300;
    static constexpr int kNoPart = 0;
    // A scroll that ends this close to the end of the list asks for the next page.
    static constexpr int kFetchDistance = 100;

protected:
    // The part of a row at a point of the viewport (kNoPart: none that reacts).
    virtual int partAt(const QModelIndex &index, const QPoint &pos) const = 0;
    // A tap that pressed and released on the same part of a row.
    virtual void activate(const QModelIndex &index, int part) = 0;
    virtual bool reactsToPointer(const QModelIndex &index) const { return index.isValid(); }
    // The thread of a shown row.
    static QString threadOf(const QModelIndex &index) { return index.data(HistoryListModel::ThreadIdRole).toString(); }

    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void hover(const QPoint &pos);
    void clearHover();
    QModelIndex pressedIndex() const { return pressed_; }
    void forgetPress() { pressed_ = QPersistentModelIndex(); }

private:
    void repaint(const QModelIndex &index);
    void fetchNearEnd();
    void showTip();
    void spin();

    HistoryRowsProxy *proxy_;
    QPointer<HistoryListModel> model_;
    std::function<QDateTime()> now_ = [] { return QDateTime::currentDateTime(); };
    QPersistentModelIndex hovered_;
    int hoveredPart_ = kNoPart;
    QPersistentModelIndex pressed_;
    int pressedPart_ = kNoPart;
    QPersistentModelIndex tipIndex_;
    QTimer *tipTimer_;
    QVariantAnimation *spinner_;
    mutable int painted_ = 0;
};

// The paging row: a small spinner while a page loads, a blank strip while more pages exist, else
// the end text.
namespace HistoryFooter {
void paint(QPainter &painter, const QRect &rect, HistoryRowsProxy::FooterState state, qreal spinAngle,
           const QColor &spinner, const QColor &text, const QString &endText);
}
