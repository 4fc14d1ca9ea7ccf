/*
 * MessagesModel holds a QList<ChatMessage> and serves each row only under kMessageRole. Its
 * append, replace, reset and removeLast emit the same model signals a view would receive from the
 * chat page.
 */
#pragma once

// A transcript model for the view tests: ChatMessage rows under MessageListView::kMessageRole,
// changed the way the chat page's model changes them (append, replace one row, reset).

#include "data/models/chat_message.h"
#include "features/chat/message_list_view.h"

#include <QAbstractListModel>

class MessagesModel : public QAbstractListModel {
public:
    explicit MessagesModel(QList<ChatMessage> messages = {}) : messages_(std::move(messages)) {}

    // A flat list: a valid parent has no child rows.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(messages_.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        // Any other role, or a row outside the list, gives an invalid QVariant.
        if (role != MessageListView::kMessageRole || index.row() < 0 || index.row() >= messages_.size()) return {};
        return QVariant::fromValue(messages_[index.row()]);
    }

    // No bounds check: row must be in range.
    const ChatMessage &at(int row) const { return messages_[row]; }
    void reset(QList<ChatMessage> messages) {
        beginResetModel();
        messages_ = std::move(messages);
        endResetModel();
    }
    void append(const ChatMessage &m) {
        beginInsertRows({}, int(messages_.size()), int(messages_.size()));
        messages_.append(m);
        endInsertRows();
    }
    // Only dataChanged is emitted, so row must already exist; the row count does not change.
    void replace(int row, const ChatMessage &m) {
        messages_[row] = m;
        Q_EMIT dataChanged(index(row), index(row));
    }
    // The list must be non-empty, since the last index is taken without a check.
    void removeLast() {
        beginRemoveRows({}, int(messages_.size()) - 1, int(messages_.size()) - 1);
        messages_.removeLast();
        endRemoveRows();
    }

private:
    QList<ChatMessage> messages_;
};
