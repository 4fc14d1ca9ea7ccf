#pragma once

#include <QString>

// The per-user history file and the per-thread transcript files of the chat (no envelope).
class ConversationCache {
public:
    ConversationCache() = delete;

    // Deletes the user's history file and every thread's transcript file.
    static void clearAll(const QString &userId);
    // The user-cache clear's part: the same deletions, counted, each failure logged and skipped.
    static int clearForUser(const QString &userId);
};
