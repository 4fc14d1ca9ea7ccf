/*
 * Builds each entry as "timestamp [LEVEL] [tag] message" and passes it to print under one
 * recursive lock, which writes it to stderr when the console is enabled and hands it to each
 * observer. ERROR entries also go to a daily file that the sink keeps open and replaces once the
 * local date changes. DIAG entries open, append to and close that day's file on every call.
 * Observers are kept by an id from addObserver, and removeObserver drops them by that id.
 */
#include "utils/logger.h"

#include "utils/clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <mutex>

#if defined(__GLIBC__)
#include <execinfo.h>
#endif

namespace {

// Qt reports from its own threads (network, D-Bus) through the message handler: every sink and the
// observer list are used under this lock. Recursive, since an observer may log in turn.
std::recursive_mutex &lock() {
    static std::recursive_mutex guard;
    return guard;
}

struct Sink {
    std::unique_ptr<QFile> file;
    QString date;
};

Sink &sink() {
    static Sink instance;
    return instance;
}

QMap<int, Logger::Observer> &observers() {
    static QMap<int, Logger::Observer> table;
    return table;
}

bool &consoleEnabled() {
    static bool enabled = true;
    return enabled;
}

void print(const QString &text) {
    if (consoleEnabled()) {
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fputc('\n', stderr);
    }
    // Observers run while the lock is held, in ascending id order since QMap sorts by key, and
    // receive the text without a trailing newline.
    for (const auto &o : std::as_const(observers())) o(text);
}

QString loggerLine(const char *level, const QString &tag, const QString &message) {
    return Logger::timestamp() + QStringLiteral(" [") + QLatin1String(level) + QStringLiteral("] [") + tag +
           QStringLiteral("] ") + message;
}

QString logPath() {
    return QStringLiteral("logs/app_%1.log").arg(Logger::dateStr());
}

// Reuses the open file while its date matches today; otherwise flushes and closes the old one and
// opens logs/app_<date>.log for appending. Returns null when the directory or file cannot be made,
// leaving the sink empty so the next ERROR entry tries again.
QFile *currentSink() {
    Sink &current = sink();
    const QString today = Logger::dateStr();
    if (current.file && current.date == today) return current.file.get();
    if (current.file) {
        current.file->flush();
        current.file->close();
        current.file.reset();
    }
    if (!QDir().mkpath(QStringLiteral("logs"))) return nullptr;
    auto file = std::make_unique<QFile>(logPath());
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) return nullptr;
    current.file = std::move(file);
    current.date = today;
    return current.file.get();
}

}  // namespace

QString Logger::timestamp() {
    const QDateTime now = Clock::nowLocal();
    const QDate date = now.date();
    const QTime time = now.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(time.msec(), 3, 10, QLatin1Char('0'));
}

QString Logger::dateStr() {
    const QDate today = Clock::nowLocal().date();
    return QStringLiteral("%1%2%3")
        .arg(today.year())
        .arg(today.month(), 2, 10, QLatin1Char('0'))
        .arg(today.day(), 2, 10, QLatin1Char('0'));
}

void Logger::i(const QString &tag, const QString &message) {
    const QString text = loggerLine("INFO", tag, message);
    std::lock_guard guard(lock());
    print(text);
}

void Logger::w(const QString &tag, const QString &message) {
    const QString text = loggerLine("WARN", tag, message);
    std::lock_guard guard(lock());
    print(text);
}

void Logger::e(const QString &tag, const QString &message, const QString &error, const QString &stackTrace) {
    // The file copy keeps a newline after every line; the printed copy is trimmed so the console
    // and observers get no trailing newline.
    QString text = loggerLine("ERROR", tag, message) + QLatin1Char('\n');
    if (!error.isNull()) text += QStringLiteral("  Exception: ") + error + QLatin1Char('\n');
    if (!stackTrace.isNull()) {
        text += QStringLiteral("  StackTrace:\n");
        const QStringList pieces = stackTrace.split(QLatin1Char('\n'));
        // At most 8 trace lines are kept: a 12-line trace writes its first 8.
        for (qsizetype k = 0; k < pieces.size() && k < 8; ++k)
            text += QStringLiteral("    ") + pieces[k] + QLatin1Char('\n');
    }
    std::lock_guard guard(lock());
    if (QFile *file = currentSink()) {
        file->write(text.toUtf8());
        file->flush();
    }
    print(text.trimmed());
}

void Logger::f(const QString &message) {
    const QString text = loggerLine("DIAG", QStringLiteral("ChatPage"), message);
    std::lock_guard guard(lock());
    print(text);
    // The line is printed before the file is tried, so it still reaches the console and observers
    // when the logs directory cannot be made.
    if (!QDir().mkpath(QStringLiteral("logs"))) return;
    QFile file(logPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(text.toUtf8() + '\n');
        file.flush();
    }
}

QString Logger::currentStack(int frames) {
#if defined(__GLIBC__)
    void *addresses[64];
    const int depth = backtrace(addresses, 64);
    char **symbols = backtrace_symbols(addresses, depth);
    if (!symbols) return {};
    QStringList out;
    // Skip this function itself.
    for (int k = 1; k < depth && out.size() < frames; ++k) out << QString::fromLocal8Bit(symbols[k]);
    std::free(symbols);
    return out.join(QLatin1Char('\n'));
#else
    Q_UNUSED(frames);
    return {};
#endif
}

QString Logger::failedRead(const QString &operation, const QString &error) {
    QString text = operation + QStringLiteral("() failed | ") + error;
    const QString stack = currentStack(5);
    const QStringList lines = stack.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Index 0 is failedRead's own frame (currentStack already dropped its own), so k runs from 1
    // to 4 and keeps up to four callers.
    for (qsizetype k = 1; k < lines.size() && k <= 4; ++k) text += QStringLiteral("\n  ") + lines[k];
    return text;
}

int Logger::addObserver(Observer observer) {
    std::lock_guard guard(lock());
    // Ids start at 1 and grow under the lock, so no id is handed out twice in one run.
    static int next = 0;
    observers().insert(++next, std::move(observer));
    return next;
}

void Logger::removeObserver(int id) {
    std::lock_guard guard(lock());
    observers().remove(id);
}

void Logger::setConsoleEnabled(bool enabled) {
    std::lock_guard guard(lock());
    consoleEnabled() = enabled;
}
