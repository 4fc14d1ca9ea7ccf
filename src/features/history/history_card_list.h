#pragma once

// The history page's list: one card per conversation (menu handle, badge, title, pin chip, time
// line, "继续对话") and the paging row at the end. A tap opens the conversation; the handle or a
// long press asks for the card's menu.

#include "design/tokens/history_palette.h"
#include "features/history/history_rows_view.h"

class HistoryCardList : public HistoryRowsView {
    Q_OBJECT
public:
    enum Part { body = 1, handle, resume };

    explicit HistoryCardList(QWidget *parent = nullptr);

    QRect partRect(const QModelIndex &index, Part part) const;
    QRect tagRect(const QModelIndex &index) const override;

    static constexpr int kCardHeight = HistoryPalette::HistoryCardStyle{}.height,
                         kCardHeightNoTime = HistoryPalette::HistoryCardStyle{}.heightNoTime;
    static constexpr int kLongPressMs = 500;

Q_SIGNALS:
    void openRequested(const QModelIndex &index);  // a row of the list, not of the source
    void menuRequested(const QModelIndex &index);

protected:
    int partAt(const QModelIndex &index, const QPoint &pos) const override;
    void activate(const QModelIndex &index, int part) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QTimer *longPress_;
    QPersistentModelIndex longPressed_;
    QPoint pressAt_;
    bool menuShown_ = false;
};
