#pragma once

// A test's world: a temporary application-support directory and working directory (for logs/),
// an in-memory secret store, fresh in-memory stores, the shared client pointed at a stand-in
// server on loopback, and a record of every log line.

#include "standin/server.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QStringList>
#include <QTemporaryDir>
#include <exception>
#include <memory>
#include <optional>

namespace testenv {

// Secrets the suites use; no log line may ever contain them.
inline const QString kSecretToken = QStringLiteral("tok-SECRET-9f8e7d6c5b4a");
inline const QString kSecretRefresh = QStringLiteral("ref-SECRET-1a2b3c4d5e6f");
inline const QString kSecretPassword = QStringLiteral("pw-SECRET-Zx9!");

class TestEnv {
public:
    explicit TestEnv(bool startServer = true);
    ~TestEnv();

    QString supportDir() const { return support_.path(); }
    QString workDir() const { return work_.path(); }
    QString supportFile(const QString &name) const { return support_.path() + QLatin1Char('/') + name; }
    standin::Server &server() { return *server_; }

    QStringList logLines() const { return *lines_; }
    void clearLog() { lines_->clear(); }
    // Lines (so far) that hold any of the suite's secrets, or `extra`.
    QStringList linesWithSecrets(const QStringList &extra = {}) const;

    // Writes a file into the support directory.
    void writeSupportFile(const QString &name, const QByteArray &bytes) const;
    QByteArray readSupportFile(const QString &name) const;

private:
    QTemporaryDir support_;
    QTemporaryDir work_;
    QString oldCwd_;
    std::unique_ptr<standin::Server> server_;
    std::shared_ptr<QStringList> lines_;
    int observer_ = 0;
};

// Runs every event posted before this call: zero-delay timers, queued calls, deferred layouts. A
// step that was queued but had not run yet has run when this returns true; a test that checks
// that nothing happened checks after this, never after a sleep.
bool drainPosted();

// Runs a task to completion in a nested event loop; what the task throws is rethrown here.
template <class T>
T run(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto body = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = body();
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void run(QCoro::Task<> task) {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto body = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = body();
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
}

}  // namespace testenv
