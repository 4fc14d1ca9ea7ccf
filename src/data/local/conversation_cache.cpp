/*
 * Persists the chat history list and the per-thread message transcripts as JSON array files in the
 * support directory. historyFile and messagesFile turn ids into paths or refuse them. Every load
 * goes through readArrayFile, which throws on any fault; the public method catches the exception,
 * logs it and returns an empty result. Saves build the array element by element and hand the bytes
 * to AtomicFile. clearForUser deletes and counts the files, then calls clearAll over the same
 * files.
 */
#include "data/local/conversation_cache.h"

#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "utils/app_paths.h"
#include "utils/atomic_file.h"
#include "utils/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {
const QString kConversationCacheTag = QStringLiteral("ConversationCache");

// Collects every messages_*.json file at the top level of the support directory, the transcripts
// of all threads. Their names carry no user id, so they cannot be filtered by user.
QFileInfoList messageFiles() {
    QFileInfoList out;
    const QFileInfoList entries = QDir(AppPaths::supportDir()).entryInfoList(QDir::Files);
    for (const QFileInfo &info : entries) {
        if (info.fileName().startsWith(QLatin1String("messages_")) && info.fileName().endsWith(QLatin1String(".json")))
            out << info;
    }
    return out;
}
// The array of a cache file, each element an object read through fromJson; throws on any fault.
template <class T>
QList<T> readArrayFile(const QString &path, const std::function<T(const QJsonObject &)> &fromJson) {
    QFile file(path);
    // An open failure is thrown like a parse failure, carrying the file's error text.
    if (!file.open(QIODevice::ReadOnly))
        throw json::FormatError(QStringLiteral("FileSystemException: %1").arg(file.errorString()));
    QString error;
    const auto value = json::parse(file.readAll(), &error);
    if (!value) throw json::FormatError(error);
    // A well-formed file whose top level is not an array, such as an object, is rejected rather
    // than read as empty.
    if (!value->isArray()) json::throwKind(QStringLiteral("file"), QStringLiteral("List"), *value);
    return json::readStrictList<T>(value->toArray(), fromJson);
}
}  // namespace

std::optional<QString> ConversationCache::historyFile(const QString &userId) {
    // An unsafe user id gives no path, so load returns an empty list and save does nothing.
    if (!AppPaths::isSafeNamePart(userId)) return std::nullopt;
    return AppPaths::file(QStringLiteral("conversations_%1.json").arg(userId));
}

std::optional<QString> ConversationCache::messagesFile(const QString &threadId) {
    // The same rule as every other id in a file name: no separator, no "..", and none of the
    // characters Windows gives a meaning (":" would name an alternate data stream).
    if (!AppPaths::isSafeNamePart(threadId)) return std::nullopt;
    return AppPaths::file(QStringLiteral("messages_%1.json").arg(threadId));
}

QList<HistItem> ConversationCache::load(const QString &userId) {
    const auto path = historyFile(userId);
    // A missing file is the normal case for a new user and is not logged.
    if (!path || !QFileInfo::exists(*path)) return {};
    try {
        const QList<HistItem> items = readArrayFile<HistItem>(*path, &HistItem::fromJson);
        Logger::i(kConversationCacheTag, QStringLiteral("loaded %1 items for user %2").arg(items.size()).arg(userId));
        return items;
    } catch (const std::exception &e) {
        // Any fault, whether in open, parse or one element's fromJson, discards the whole list for
        // this call. The file itself stays on disk.
        Logger::e(kConversationCacheTag, QStringLiteral("load error"), errorText(e));
    }
    return {};
}

void ConversationCache::save(const QString &userId, const QList<HistItem> &items) {
    const auto path = historyFile(userId);
    if (!path) return;
    json::ArrayWriter array;
    // Items are written in list order, so a later load returns them in the same order.
    for (const HistItem &item : items) array.append(item.toOrderedJson());
    QString error;
    // A failed write is only logged; save has no return value to report it to the caller.
    if (!AtomicFile::write(*path, array.bytes(), &error)) {
        Logger::e(kConversationCacheTag, QStringLiteral("save error"), error);
        return;
    }
    Logger::i(kConversationCacheTag, QStringLiteral("saved %1 items for user %2").arg(items.size()).arg(userId));
}

std::optional<QList<ChatMessage>> ConversationCache::loadMessages(const QString &threadId) {
    const auto path = messagesFile(threadId);
    // Both an unsafe thread id and a missing file return none before any read is tried.
    if (!path || !QFileInfo::exists(*path)) return std::nullopt;
    try {
        QList<ChatMessage> messages = readArrayFile<ChatMessage>(*path, &ChatMessage::fromJson);
        Logger::i(kConversationCacheTag,
                  QStringLiteral("loaded %1 messages for thread %2").arg(messages.size()).arg(threadId));
        return messages;
    } catch (const std::exception &e) {
        Logger::e(kConversationCacheTag, QStringLiteral("loadMessages error"), errorText(e));
    }
    return std::nullopt;
}

void ConversationCache::saveMessages(const QString &threadId, const QList<ChatMessage> &messages) {
    const auto path = messagesFile(threadId);
    if (!path) return;
    json::ArrayWriter array;
    for (const ChatMessage &m : messages) array.append(m.toOrderedJson());
    QString error;
    if (!AtomicFile::write(*path, array.bytes(), &error)) {
        Logger::e(kConversationCacheTag, QStringLiteral("saveMessages error"), error);
        return;
    }
    Logger::i(kConversationCacheTag,
              QStringLiteral("saved %1 messages for thread %2").arg(messages.size()).arg(threadId));
}

void ConversationCache::clearAll(const QString &userId) {
    // An unsafe user id skips only the history file; the transcript deletion below still runs.
    if (const auto path = historyFile(userId)) {
        QFile history(*path);
        // If the history file cannot be removed, clearAll returns before touching any transcript.
        if (history.exists() && !history.remove()) {
            Logger::e(kConversationCacheTag, QStringLiteral("clearAll error"), history.errorString());
            return;
        }
    }
    // The first transcript that cannot be removed stops the loop, so later files stay on disk.
    for (const QFileInfo &info : messageFiles()) {
        QFile file(info.filePath());
        if (!file.remove()) {
            Logger::e(kConversationCacheTag, QStringLiteral("clearAll error"), file.errorString());
            return;
        }
    }
}

int ConversationCache::clearForUser(const QString &userId) {
    int count = 0;
    // The name is built directly rather than through historyFile, but the same safety check guards
    // it.
    if (AppPaths::isSafeNamePart(userId)) {
        const QString name = QStringLiteral("conversations_%1.json").arg(userId);
        QFile history(AppPaths::file(name));
        if (history.exists()) {
            // Unlike clearAll, a failed removal is logged as a warning and the remaining files are
            // still tried.
            if (history.remove())
                ++count;
            else
                Logger::w(QStringLiteral("LocalCache"),
                          QStringLiteral("delete %1 failed: %2").arg(name, history.errorString()));
        }
    }
    for (const QFileInfo &info : messageFiles()) {
        QFile file(info.filePath());
        if (file.remove())
            ++count;
        else
            Logger::w(QStringLiteral("LocalCache"),
                      QStringLiteral("delete %1 failed: %2").arg(info.fileName(), file.errorString()));
    }
    // clearAll goes over the same files again. Its deletions are not counted, so the returned
    // count covers only the pass above.
    clearAll(userId);
    return count;
}
