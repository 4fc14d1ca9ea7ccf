#pragma once

#include "data/models/chat_message.h"
#include "data/models/conversation_models.h"

#include <QList>
#include <QString>
#include <optional>

// The per-user history file "conversations_<userId>.json" and the per-thread transcript files
// "messages_<threadId>.json" of the chat (plain JSON arrays, no envelope), in the support directory.
// Nothing here raises: failures are logged and give the empty result. Files are replaced through a
// temporary file and a rename, so a crash never leaves a half-written file. Ids that cannot be part
// of a file name (a user id that is no safe name part, a thread id with "/", "\" or "..") behave
// as a missing file: reads give nothing, writes and deletions do nothing.
class ConversationCache {
public:
    ConversationCache() = delete;

    static QList<HistItem> load(const QString &userId);
    static void save(const QString &userId, const QList<HistItem> &items);
    // none when the thread has no file (or it cannot be read); an empty list for "[]".
    static std::optional<QList<ChatMessage>> loadMessages(const QString &threadId);
    static void saveMessages(const QString &threadId, const QList<ChatMessage> &messages);

    // Deletes the user's history file and every thread's transcript file.
    static void clearAll(const QString &userId);
    // The user-cache clear's part: the same deletions, counted, each failure logged and skipped.
    static int clearForUser(const QString &userId);

    // The files' paths; none for an id that cannot be part of a file name.
    static std::optional<QString> historyFile(const QString &userId);
    static std::optional<QString> messagesFile(const QString &threadId);
};
