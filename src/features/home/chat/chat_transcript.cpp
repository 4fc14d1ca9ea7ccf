/*
 * Keeps the chat page's bubbles in messages_ and, at the same index, the send that added each in
 * sends_. Every mutator keeps the two lists the same length and aligned. Lookups scan both lists
 * with a predicate. placeholderRowOf uses the backward scan to find a send's streaming assistant
 * bubble.
 */
#include "features/home/chat/chat_transcript.h"

#include <algorithm>

// Scans from row 0 and returns the first row whose bubble and send satisfy match; an empty
// transcript gives -1.
int ChatTranscript::firstRowWhere(const RowPredicate &match) const {
    for (int row = 0; row < size(); ++row) {
        if (match(messages_[row], sends_[size_t(row)])) return row;
    }
    return -1;
}

// Same scan from the last row, so when several rows match, the newest wins.
int ChatTranscript::lastRowWhere(const RowPredicate &match) const {
    for (int row = size() - 1; row >= 0; --row) {
        if (match(messages_[row], sends_[size_t(row)])) return row;
    }
    return -1;
}

int ChatTranscript::placeholderRowOf(SendId send) const {
    // Send 0 is shared by every bubble from the file, the server or a resume, so it can name no
    // single placeholder.
    if (send == 0) return -1;
    return lastRowWhere([send](const ChatMessage &message, SendId rowSend) {
        return rowSend == send && message.streaming && message.role == QLatin1String("assistant");
    });
}

void ChatTranscript::reset(QList<ChatMessage> messages, std::vector<SendId> sends) {
    // A sends list of the wrong length, including the default empty one, becomes all zeros; for
    // example, 3 messages with {} give {0, 0, 0}.
    if (sends.size() != size_t(messages.size())) sends.assign(size_t(messages.size()), 0);
    messages_ = std::move(messages);
    sends_ = std::move(sends);
}

void ChatTranscript::insert(int row, const QList<ChatMessage> &bubbles, SendId send) {
    if (bubbles.isEmpty()) return;
    // Out-of-range rows are clamped: -2 inserts at the top, and size() + 5 appends.
    row = std::clamp(row, 0, size());
    for (int offset = 0; offset < bubbles.size(); ++offset) messages_.insert(row + offset, bubbles[offset]);
    // All the new bubbles share the one send, inserted at the same row so both lists stay aligned.
    sends_.insert(sends_.begin() + row, size_t(bubbles.size()), send);
}

void ChatTranscript::replace(int row, const ChatMessage &bubble) {
    // An equal bubble is skipped, so an unchanged replace writes nothing.
    if (row < 0 || row >= size() || messages_[row] == bubble) return;
    messages_[row] = bubble;
}

void ChatTranscript::replaceWith(int row, const QList<ChatMessage> &bubbles) {
    if (row < 0 || row >= size()) return;
    if (bubbles.isEmpty()) {
        removeRows(row, 1);
        return;
    }
    replace(row, bubbles.first());
    // The rest follow the replaced row with its send; row 4 with three bubbles fills rows 4, 5 and
    // 6, all carrying row 4's send.
    insert(row + 1, bubbles.mid(1), sends_[size_t(row)]);
}

void ChatTranscript::removeRows(int row, int count) {
    // A negative row, a non-positive count or a range running past the end is ignored whole, not
    // trimmed.
    if (row < 0 || count <= 0 || row + count > size()) return;
    messages_.remove(row, count);
    sends_.erase(sends_.begin() + row, sends_.begin() + row + count);
}

void ChatTranscript::removeIf(const RowPredicate &drop) {
    // From the end, so the rows still to visit keep their numbers.
    for (int row = size() - 1; row >= 0; --row) {
        if (drop(messages_[row], sends_[size_t(row)])) removeRows(row, 1);
    }
}
