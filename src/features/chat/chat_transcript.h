#pragma once

// The bubbles of the chat page as the list model its view shows, each with the send of this page
// that added it. The chat session owns it and is the only one that changes it; every change says
// which rows it touched: a poll's merge changes one row, a send inserts its rows, a restore resets.
//
// The send lets a restore, a poll's end and an incremental merge tell the bubbles they own from
// those of a send still in flight: a restore keeps what later sends added, a poll fills and ends
// only its own placeholder.

#include "data/models/chat_message.h"

#include <QAbstractListModel>
#include <QList>
#include <functional>
#include <vector>

class ChatTranscript : public QAbstractListModel {
    Q_OBJECT
public:
    // Numbers the sends of one session from 1; 0 marks a bubble from the file, the server or a resume.
    using SendId = quint64;
    using RowPredicate = std::function<bool(const ChatMessage &, SendId)>;

    // What a bubble shows. Qt::DisplayRole is the content.
    enum Role {
        MessageRole = Qt::UserRole + 1,  // the whole ChatMessage
        RoleNameRole,                    // "user" or "assistant"
        ContentRole,
        ReasoningRole,  // text, or null for none
        ToolStepsRole,  // QList<ToolStep>
        FilesRole,      // QList<AttachedFile>
        TimeRole,       // display time text, or null
        StreamingRole,  // bool
        ErrorRole,      // error code, or null
        ErrorMessageRole,
        HintTextRole,
        ResumePlaceholderRole,  // bool
        ThinkingDurationRole,   // seconds, or null
        ThreadIdRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ChatMessage> &messages() const { return messages_; }
    int size() const { return int(messages_.size()); }
    bool isEmpty() const { return messages_.isEmpty(); }
    const ChatMessage &at(int row) const { return messages_[row]; }
    SendId sendAt(int row) const { return sends_[size_t(row)]; }

    // -1 when no row matches.
    int firstRowWhere(const RowPredicate &match) const;
    int lastRowWhere(const RowPredicate &match) const;
    // The still-streaming answer bubble of `send`.
    int placeholderRowOf(SendId send) const;

    // Changes, for the chat session. Every row anew (a model reset); `sends` is empty (all 0) or
    // one per message.
    void reset(QList<ChatMessage> messages, std::vector<SendId> sends = {});
    void insert(int row, const QList<ChatMessage> &bubbles, SendId send);
    void append(const ChatMessage &bubble, SendId send = 0) { insert(size(), {bubble}, send); }
    // The row keeps its send; an equal bubble changes nothing.
    void replace(int row, const ChatMessage &bubble);
    // `bubbles` take the place of one row, with its send; none removes it.
    void replaceWith(int row, const QList<ChatMessage> &bubbles);
    void remove(int row, int count);
    void removeIf(const RowPredicate &drop);

private:
    QList<ChatMessage> messages_;
    std::vector<SendId> sends_;
};
