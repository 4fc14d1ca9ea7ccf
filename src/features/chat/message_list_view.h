#pragma once

// The chat transcript as a scrolling list over a model of ChatMessage rows. Only the rows in view
// (and half a screen around them) are built as MessageBubble widgets; the others are kept as a
// height, measured once they were built and estimated before, so a long restored thread shows
// its end without building every bubble. A model change touches only the rows it names.
//
// The list scrolls only when told (scrollToBottom) or by the user: a row that grows or shrinks
// above the first row in view keeps that row where it was.

#include "data/models/chat_message.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class MessageBubble;
class UserNotifier;

class MessageListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The role under which the model gives a row's ChatMessage (QVariant::fromValue).
    static constexpr int kMessageRole = Qt::UserRole + 1;

    explicit MessageListView(QWidget *parent = nullptr);
    ~MessageListView() override;

    void setModel(QAbstractItemModel *model, int messageRole = kMessageRole);
    QAbstractItemModel *model() const { return model_; }

    void setRefreshing(bool refreshing);
    void setUserNickname(const std::optional<QString> &nickname);
    // The user avatars show the signed-in user's nickname and follow its changes.
    void followUser(const UserNotifier &user);

    // Scrolls to the end, measuring the last rows until it stays there.
    void scrollToBottom();
    bool isAtBottom() const;

    int rowCount() const { return int(rows_.size()); }
    int builtRowCount() const;
    MessageBubble *bubbleAt(int row) const;  // null while the row is not built
    bool isMeasured(int row) const;
    // The row's box in viewport coordinates (built or not).
    QRect rowRect(int row) const;
    int contentHeight() const { return contentHeight_; }
    int contentWidth() const;

    static constexpr int kInsetLeft = 12, kInsetTop = 16, kInsetRight = 12, kInsetBottom = 8;
    static constexpr int kSpacing = 20;
    static constexpr int kMaxContentWidth = 1148;

Q_SIGNALS:
    // The bubbles' buttons. The list offers "重试" only on the last row and "刷新" only on a
    // resume placeholder (bubble_rules).
    void retryRequested();
    void refreshRequested();
    void rechargeRequested();

protected:
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Row {
        int height = 0;
        bool measured = false;
        bool expanded = false;
        MessageBubble *bubble = nullptr;
    };

    ChatMessage messageAt(int row) const;
    int estimate(const ChatMessage &message) const;
    void reset();
    void onRowsInserted(int first, int last);
    void onRowsRemoved(int first, int last);
    void onDataChanged(int first, int last);
    void build(int row);
    void release(int row);
    void applyOffers(int row);
    void settleLayouts();
    bool measure(int row);  // true when its height changed
    void relayout();        // positions, scroll range; keeps the first row in view in place
    void updateVisible();
    void positionBubbles();
    int rowTop(int row) const { return tops_.value(row, kInsetTop); }
    int rowAtY(int y) const;

    QPointer<QAbstractItemModel> model_;
    QList<QMetaObject::Connection> connections_;
    int role_ = kMessageRole;
    QList<Row> rows_;
    QList<int> tops_;
    int contentHeight_ = 0;
    int measuredWidth_ = -1;
    bool refreshing_ = false;
    std::optional<QString> nickname_;
    bool inUpdate_ = false;
    bool settling_ = false;
    // The row at the top of the view and how far into it the view starts, kept across relayouts.
    int anchorRow_ = 0;
    int anchorOffset_ = 0;
};
