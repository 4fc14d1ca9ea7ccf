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
    static std::recursive_mutex m;
    return m;
}

struct Sink {
    std::unique_ptr<QFile> file;
    QString date;
};

Sink &sink() {
    static Sink s;
    return s;
}

QMap<int, Logger::Observer> &observers() {
    static QMap<int, Logger::Observer> o;
    return o;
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
    for (const auto &o : std::as_const(observers())) o(text);
}

QString line(const char *level, const QString &tag, const QString &message) {
    return Logger::timestamp() + QStringLiteral(" [") + QLatin1String(level) + QStringLiteral("] [") + tag +
           QStringLiteral("] ") + message;
}

QString logPath() {
    return QStringLiteral("logs/app_%1.log").arg(Logger::dateStr());
}

QFile *currentSink() {
    Sink &s = sink();
    const QString today = Logger::dateStr();
    if (s.file && s.date == today) return s.file.get();
    if (s.file) {
        s.file->flush();
        s.file->close();
        s.file.reset();
    }
    if (!QDir().mkpath(QStringLiteral("logs"))) return nullptr;
    auto file = std::make_unique<QFile>(logPath());
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) return nullptr;
    s.file = std::move(file);
    s.date = today;
    return s.file.get();
}

}  // namespace

QString Logger::timestamp() {
    const QDateTime now = Clock::nowLocal();
    const QDate d = now.date();
    const QTime t = now.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(t.msec(), 3, 10, QLatin1Char('0'));
}

QString Logger::dateStr() {
    const QDate d = Clock::nowLocal().date();
    return QStringLiteral("%1%2%3")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

void Logger::i(const QString &tag, const QString &message) {
    const QString text = line("INFO", tag, message);
    std::lock_guard guard(lock());
    print(text);
}

void Logger::w(const QString &tag, const QString &message) {
    const QString text = line("WARN", tag, message);
    std::lock_guard guard(lock());
    print(text);
}

void Logger::e(const QString &tag, const QString &message, const QString &error, const QString &stackTrace) {
    QString text = line("ERROR", tag, message) + QLatin1Char('\n');
    if (!error.isNull()) text += QStringLiteral("  Exception: ") + error + QLatin1Char('\n');
    if (!stackTrace.isNull()) {
        text += QStringLiteral("  StackTrace:\n");
        const QStringList pieces = stackTrace.split(QLatin1Char('\n'));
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
    const QString text = line("DIAG", QStringLiteral("ChatPage"), message);
    std::lock_guard guard(lock());
    print(text);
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
    const int n = backtrace(addresses, 64);
    char **symbols = backtrace_symbols(addresses, n);
    if (!symbols) return {};
    QStringList out;
    // Skip this function itself.
    for (int k = 1; k < n && out.size() < frames; ++k) out << QString::fromLocal8Bit(symbols[k]);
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
    for (qsizetype k = 1; k < lines.size() && k <= 4; ++k) text += QStringLiteral("\n  ") + lines[k];
    return text;
}

int Logger::addObserver(Observer observer) {
    std::lock_guard guard(lock());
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
