#pragma once

// The bubbles of the chat page, each with the send of this page that added it. A restore, a poll's
// end and an incremental merge use the send to tell the bubbles they own from those of a send still
// in flight: a restore keeps what later sends added, a poll fills and ends only its own placeholder.

#include "data/models/chat_message.h"

#include <QList>
#include <functional>
#include <vector>

class ChatTranscript {
public:
    // Numbers the sends of one session from 1; 0 marks a bubble from the file, the server or a resume.
    using SendId = quint64;
    using RowPredicate = std::function<bool(const ChatMessage &, SendId)>;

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

    // Every row anew; `sends` is empty (all 0) or one per message.
    void reset(QList<ChatMessage> messages, std::vector<SendId> sends = {});
    void insert(int row, const QList<ChatMessage> &bubbles, SendId send);
    void append(const ChatMessage &bubble, SendId send = 0) { insert(size(), {bubble}, send); }
    // The row keeps its send.
    void replace(int row, const ChatMessage &bubble);
    // `bubbles` take the place of one row, with its send; none removes it.
    void replaceWith(int row, const QList<ChatMessage> &bubbles);
    void removeRows(int row, int count);
    void removeIf(const RowPredicate &drop);

private:
    QList<ChatMessage> messages_;
    std::vector<SendId> sends_;
};
