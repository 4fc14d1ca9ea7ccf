#include "data/local/conversation_cache.h"

#include "utils/app_paths.h"
#include "utils/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString kTag = QStringLiteral("ConversationCache");

QFileInfoList messageFiles() {
    QFileInfoList out;
    const QFileInfoList entries = QDir(AppPaths::supportDir()).entryInfoList(QDir::Files);
    for (const QFileInfo &info : entries) {
        if (info.fileName().startsWith(QLatin1String("messages_")) && info.fileName().endsWith(QLatin1String(".json")))
            out << info;
    }
    return out;
}
}  // namespace

void ConversationCache::clearAll(const QString &userId) {
    if (AppPaths::isSafeNamePart(userId)) {
        QFile history(AppPaths::file(QStringLiteral("conversations_%1.json").arg(userId)));
        if (history.exists() && !history.remove()) {
            Logger::e(kTag, QStringLiteral("clearAll error"), history.errorString());
            return;
        }
    }
    for (const QFileInfo &info : messageFiles()) {
        QFile file(info.filePath());
        if (!file.remove()) {
            Logger::e(kTag, QStringLiteral("clearAll error"), file.errorString());
            return;
        }
    }
}

int ConversationCache::clearForUser(const QString &userId) {
    int count = 0;
    if (AppPaths::isSafeNamePart(userId)) {
        const QString name = QStringLiteral("conversations_%1.json").arg(userId);
        QFile history(AppPaths::file(name));
        if (history.exists()) {
            if (history.remove()) ++count;
            else Logger::w(QStringLiteral("LocalCache"), QStringLiteral("delete %1 failed: %2").arg(name, history.errorString()));
        }
    }
    for (const QFileInfo &info : messageFiles()) {
        QFile file(info.filePath());
        if (file.remove()) ++count;
        else Logger::w(QStringLiteral("LocalCache"), QStringLiteral("delete %1 failed: %2").arg(info.fileName(), file.errorString()));
    }
    clearAll(userId);
    return count;
}
