#pragma once

#include <QString>
#include <exception>
#include <functional>

// One static logger for the whole client. INFO and WARN go to the console only; ERROR and DIAG
// also go to logs/app_<YYYYMMDD>.log under the working directory.
class Logger {
public:
    Logger() = delete;

    static void i(const QString &tag, const QString &message);
    static void w(const QString &tag, const QString &message);
    // ERROR entry; each entry is flushed so the last errors before a crash reach the file.
    static void e(const QString &tag, const QString &message, const QString &error = {},
                  const QString &stackTrace = {});
    // DIAG line, always tagged "ChatPage".
    static void f(const QString &message);

    static QString timestamp();  // 2026-03-07 09:05:03.042, local time
    static QString dateStr();    // 20260307
    // The first `frames` lines of the current call stack (best effort; empty where unsupported).
    static QString currentStack(int frames = 8);
    // "<operation>() failed | <error>" plus the first 4 stack lines, the failed-read warning line.
    static QString failedRead(const QString &operation, const QString &error);

    // Every printed line (console text) goes to each observer too; tests use this to scan output.
    using Observer = std::function<void(const QString &line)>;
    static int addObserver(Observer observer);
    static void removeObserver(int id);
    static void setConsoleEnabled(bool enabled);
};

// The text of a caught exception, as log lines and error fields carry it.
inline QString errorText(const std::exception &error) {
    return QString::fromUtf8(error.what());
}
