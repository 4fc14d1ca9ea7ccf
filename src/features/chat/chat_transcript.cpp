/*
 * A flat list model of chat bubbles in which every row pairs a ChatMessage with a send id, using 0
 * for rows tied to no send. messages_ and sends_ stay the same length, and each mutator changes
 * both between the matching begin and end notifications. data hands message fields to views by
 * role, and the row searches let callers match on the message and its send together.
 */
#include "features/chat/chat_transcript.h"

#include <algorithm>

namespace {

template <class T>
QVariant chatTranscriptOrNull(const std::optional<T> &value) {
    // An empty optional gives an invalid QVariant, which views read as null.
    return value ? QVariant::fromValue(*value) : QVariant();
}

}  // namespace

int ChatTranscript::rowCount(const QModelIndex &parent) const {
    // Only the root has rows, since the model is a flat list.
    return parent.isValid() ? 0 : size();
}

QVariant ChatTranscript::data(const QModelIndex &index, int role) const {
    // Invalid, nested or out-of-range indexes give an invalid QVariant.
    if (!index.isValid() || index.parent().isValid() || index.row() >= size()) return {};
    const ChatMessage &message = messages_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case ContentRole:
            return message.content;
        case MessageRole:
            return QVariant::fromValue(message);
        case RoleNameRole:
            return message.role;
        case ReasoningRole:
            return chatTranscriptOrNull(message.reasoningContent);
        case ToolStepsRole:
            return QVariant::fromValue(message.toolSteps);
        case FilesRole:
            return QVariant::fromValue(message.attachedFiles);
        case TimeRole:
            return chatTranscriptOrNull(message.time);
        case StreamingRole:
            return message.streaming;
        case ErrorRole:
            return chatTranscriptOrNull(message.error);
        case ErrorMessageRole:
            return chatTranscriptOrNull(message.errorMessage);
        case HintTextRole:
            return chatTranscriptOrNull(message.hintText);
        case ResumePlaceholderRole:
            return message.isResumePlaceholder;
        case ThinkingDurationRole:
            return chatTranscriptOrNull(message.thinkingDuration);
        case ThreadIdRole:
            return chatTranscriptOrNull(message.threadId);
        default:
            return {};
    }
}

QHash<int, QByteArray> ChatTranscript::roleNames() const {
    // Keeps the base names, such as display, and adds one name per custom role.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{MessageRole, "message"},
                  {RoleNameRole, "role"},
                  {ContentRole, "content"},
                  {ReasoningRole, "reasoningContent"},
                  {ToolStepsRole, "toolSteps"},
                  {FilesRole, "attachedFiles"},
                  {TimeRole, "time"},
                  {StreamingRole, "streaming"},
                  {ErrorRole, "error"},
                  {ErrorMessageRole, "errorMessage"},
                  {HintTextRole, "hintText"},
                  {ResumePlaceholderRole, "isResumePlaceholder"},
                  {ThinkingDurationRole, "thinkingDuration"},
                  {ThreadIdRole, "threadId"}});
    return names;
}

int ChatTranscript::firstRowWhere(const RowPredicate &match) const {
    for (int row = 0; row < size(); ++row) {
        if (match(messages_[row], sends_[size_t(row)])) return row;
    }
    return -1;
}

int ChatTranscript::lastRowWhere(const RowPredicate &match) const {
    for (int row = size() - 1; row >= 0; --row) {
        if (match(messages_[row], sends_[size_t(row)])) return row;
    }
    return -1;
}

int ChatTranscript::placeholderRowOf(SendId send) const {
    // Send id 0 marks rows tied to no send, so it never has a placeholder. Otherwise the result is
    // the newest streaming assistant row of that send, or -1.
    if (send == 0) return -1;
    return lastRowWhere([send](const ChatMessage &message, SendId rowSend) {
        return rowSend == send && message.streaming && message.role == QLatin1String("assistant");
    });
}

void ChatTranscript::reset(QList<ChatMessage> messages, std::vector<SendId> sends) {
    // Mismatched lengths zero every send id: 3 messages with 2 sends become sends {0, 0, 0}.
    if (sends.size() != size_t(messages.size())) sends.assign(size_t(messages.size()), 0);
    beginResetModel();
    messages_ = std::move(messages);
    sends_ = std::move(sends);
    endResetModel();
}

void ChatTranscript::insert(int row, const QList<ChatMessage> &bubbles, SendId send) {
    if (bubbles.isEmpty()) return;
    // Out-of-range rows are clamped: -2 inserts at the top, and 9 in a 4-row list appends at 4.
    row = std::clamp(row, 0, size());
    beginInsertRows(QModelIndex(), row, row + int(bubbles.size()) - 1);
    for (int offset = 0; offset < bubbles.size(); ++offset) messages_.insert(row + offset, bubbles[offset]);
    sends_.insert(sends_.begin() + row, size_t(bubbles.size()), send);
    endInsertRows();
}

void ChatTranscript::replace(int row, const ChatMessage &bubble) {
    // An equal bubble changes nothing and emits no dataChanged.
    if (row < 0 || row >= size() || messages_[row] == bubble) return;
    messages_[row] = bubble;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed);
}

void ChatTranscript::replaceWith(int row, const QList<ChatMessage> &bubbles) {
    if (row < 0 || row >= size()) return;
    // An empty list removes the row. Otherwise the first bubble replaces it and the rest follow
    // with the same send id, so row 2 with 3 bubbles gives rows 2 to 4, all of row 2's send.
    if (bubbles.isEmpty()) {
        remove(row, 1);
        return;
    }
    replace(row, bubbles.first());
    insert(row + 1, bubbles.mid(1), sends_[size_t(row)]);
}

void ChatTranscript::remove(int row, int count) {
    // The whole range must fit, or nothing is removed.
    if (row < 0 || count <= 0 || row + count > size()) return;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    messages_.remove(row, count);
    sends_.erase(sends_.begin() + row, sends_.begin() + row + count);
    endRemoveRows();
}

void ChatTranscript::removeIf(const RowPredicate &drop) {
    // From the end, one removal per run of neighbouring rows, so the rows still to visit keep
    // their numbers.
    int row = size() - 1;
    while (row >= 0) {
        if (!drop(messages_[row], sends_[size_t(row)])) {
            --row;
            continue;
        }
        const int last = row;
        while (row - 1 >= 0 && drop(messages_[row - 1], sends_[size_t(row - 1)])) --row;
        remove(row, last - row + 1);
        // With rows 0 to 5 and rows 2, 3 and 4 dropped, the scan stops at 4, walks up to 2,
        // removes 2 to 4 at once and goes on at 0.
        row -= 2;  // the row above was just found to stay
    }
}
