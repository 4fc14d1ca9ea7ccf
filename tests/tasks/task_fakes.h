#pragma once

// Task rows built in one line, a task backend whose every answer the test gives by hand, and timers
// that fire only when the test fires them.

#include "../support/fake_calls.h"  // by path: benchmarks use the fakes too
#include "data/api/api_support.h"
#include "data/network/api_error.h"
#include "features/tasks/cron_task_form_state.h"
#include "features/tasks/task_page_backend.h"
#include "utils/time_limit.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Awaiting coroutines resume through queued signals: lets them run until nothing is left to do.
inline void drainEvents() {
    for (int i = 0; i < 30; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// TaskItem t = Row("a").cron(7).parent(3).chain(1).name("x").start("2025-01-02 08:00:00").status(TaskStatus::running);
struct Row {
    TaskItem t;
    explicit Row(const QString &id) {
        t.taskId = id;
        t.taskName = id;
        t.status = TaskStatus::success;
    }
    Row &cron(qint64 id) {
        t.cronTaskId = id;
        t.taskSource = TaskSource::cron;
        return *this;
    }
    Row &parent(qint64 id) {
        t.parentTaskId = id;
        return *this;
    }
    Row &chain(qint64 index) {
        t.chainIndex = index;
        return *this;
    }
    Row &name(const QString &n) {
        t.taskName = n;
        return *this;
    }
    Row &start(const QString &s) {
        t.startTime = s;
        return *this;
    }
    Row &end(const QString &s) {
        t.endTime = s;
        return *this;
    }
    Row &status(TaskStatus s) {
        t.status = s;
        return *this;
    }
    Row &source(TaskSource s) {
        t.taskSource = s;
        return *this;
    }
    Row &code(const QString &c) {
        t.taskCode = c;
        return *this;
    }
    operator TaskItem() const { return t; }
};

inline QStringList idsOf(const QList<TaskItem> &rows) {
    QStringList out;
    for (const TaskItem &t : rows) out << t.taskId;
    return out;
}

// Rows "<prefix>1".."<prefix>n", all finished.
inline QList<TaskItem> manyRows(const QString &prefix, int n) {
    QList<TaskItem> out;
    for (int i = 1; i <= n; ++i) out << Row(prefix + QString::number(i));
    return out;
}

class FakeTaskBackend : public TaskPageBackend {
public:
    struct Call {
        QString op;  // "list", "templates", "rerun", "trigger", "remove"
        int page = 0;
        std::optional<QString> keyword;
        QString id;
        std::shared_ptr<TaskEndSignal> settled = std::make_shared<TaskEndSignal>();
        bool done = false;
        std::optional<TaskListResponse> list;
        std::optional<QList<TaskTemplate>> templates;
        QString error;
    };
    // Answer at once instead of waiting for the test; empty: wait.
    std::function<TaskListResponse(int page, std::optional<QString> keyword)> autoList;
    std::function<QList<TaskTemplate>()> autoTemplates;
    bool failLists = false;      // answer every list at once with a failure
    bool failTemplates = false;  // the same for templates
    bool autoActions = true;     // reruns, triggers and deletes succeed at once

    std::vector<std::shared_ptr<Call>> calls;

    std::vector<std::shared_ptr<Call>> callsOf(const QString &op) const {
        std::vector<std::shared_ptr<Call>> out;
        for (const auto &c : calls) {
            if (c->op == op) out.push_back(c);
        }
        return out;
    }
    std::shared_ptr<Call> last(const QString &op) const {
        const auto all = callsOf(op);
        return all.empty() ? nullptr : all.back();
    }
    int count(const QString &op) const { return int(callsOf(op).size()); }

    static void answer(const std::shared_ptr<Call> &c, TaskListResponse r) {
        c->list = std::move(r);
        settle(c);
    }
    static void answerTemplates(const std::shared_ptr<Call> &c, QList<TaskTemplate> t) {
        c->templates = std::move(t);
        settle(c);
    }
    static void fail(const std::shared_ptr<Call> &c, const QString &message = QStringLiteral("boom")) {
        c->error = message;
        settle(c);
    }
    static void succeed(const std::shared_ptr<Call> &c) { settle(c); }

    QCoro::Task<TaskListResponse> list(int page, std::optional<QString> keyword) override {
        auto c = add(QStringLiteral("list"));
        c->page = page;
        c->keyword = keyword;
        if (failLists)
            fail(c);
        else if (autoList)
            answer(c, autoList(page, keyword));
        co_await wait(c);
        co_return *c->list;
    }
    QCoro::Task<QList<TaskTemplate>> getTemplates() override {
        auto c = add(QStringLiteral("templates"));
        if (failTemplates)
            fail(c);
        else if (autoTemplates)
            answerTemplates(c, autoTemplates());
        co_await wait(c);
        co_return *c->templates;
    }
    QCoro::Task<> rerun(QString taskId) override { return action(QStringLiteral("rerun"), taskId); }
    QCoro::Task<> triggerCronTask(qint64 cronTaskId) override {
        return action(QStringLiteral("trigger"), QString::number(cronTaskId));
    }
    QCoro::Task<> remove(QString taskId) override { return action(QStringLiteral("remove"), taskId); }

private:
    std::shared_ptr<Call> add(const QString &op) {
        auto c = std::make_shared<Call>();
        c->op = op;
        calls.push_back(c);
        return c;
    }
    // Settles a call; what waited for it runs before this returns (unless it was answered at once).
    static void settle(const std::shared_ptr<Call> &c) {
        c->done = true;
        Q_EMIT c->settled->ended();
        drainEvents();
    }
    static QCoro::Task<> wait(std::shared_ptr<Call> c) {
        if (!c->done) co_await qCoro(c->settled.get(), &TaskEndSignal::ended);
        if (!c->error.isEmpty()) throw ApiError(ErrorKind::connectionError, c->error);
    }
    QCoro::Task<> action(QString op, QString id) {
        auto c = add(op);
        c->id = id;
        if (autoActions) succeed(c);
        co_await wait(c);
    }
};

// The form's calls, each answered by the test (or at once when its answer is set up front).
class FakeCronBackend : public CronFormBackend {
public:
    struct Pending {
        std::shared_ptr<TaskEndSignal> settled = std::make_shared<TaskEndSignal>();
        bool done = false;
        QString error;
    };
    std::optional<QList<QJsonObject>> models, stocks;  // set: answered at once
    std::optional<QList<ChannelConnectionModel>> connections;
    bool createSucceeds = true;
    bool holdCreate = false;  // the registration waits for release()
    QStringList order;        // the calls in the order they came
    QList<CreateCronTaskRequest> created;
    std::shared_ptr<Pending> modelsCall, stocksCall, createCall;

    QCoro::Task<QList<QJsonObject>> getModels() override {
        order << QStringLiteral("models");
        if (!models) {
            modelsCall = std::make_shared<Pending>();
            co_await wait(modelsCall);
        }
        co_return models.value_or(QList<QJsonObject>{});
    }
    QCoro::Task<QList<QJsonObject>> getStocks() override {
        order << QStringLiteral("stocks");
        if (!stocks) {
            stocksCall = std::make_shared<Pending>();
            co_await wait(stocksCall);
        }
        co_return stocks.value_or(QList<QJsonObject>{});
    }
    QCoro::Task<QList<ChannelConnectionModel>> listConnections() override {
        order << QStringLiteral("connections");
        if (!connections) throw ApiError(ErrorKind::connectionError, QStringLiteral("offline"));
        co_return *connections;
    }
    QCoro::Task<QJsonObject> createCronTask(CreateCronTaskRequest request) override {
        order << QStringLiteral("create");
        created << request;
        if (holdCreate) {
            createCall = std::make_shared<Pending>();
            co_await wait(createCall);
        }
        if (!createSucceeds) throw ApiException(QStringLiteral("名称重复"));
        co_return QJsonObject{{QStringLiteral("ok"), true}};
    }
    static void release(const std::shared_ptr<Pending> &p, const QString &error = {}) {
        p->error = error;
        p->done = true;
        Q_EMIT p->settled->ended();
        drainEvents();
    }

private:
    static QCoro::Task<> wait(std::shared_ptr<Pending> p) {
        if (!p->done) co_await qCoro(p->settled.get(), &TaskEndSignal::ended);
        if (!p->error.isEmpty()) throw ApiError(ErrorKind::connectionError, p->error);
    }
};

inline TaskListResponse page(QList<TaskItem> rows, qint64 total) {
    return TaskListResponse{std::move(rows), total};
}

class ManualTaskTimers : public TaskPageTimers, public fakecall::ManualTimerBank<TaskPageTimer> {
public:
    std::unique_ptr<TaskPageTimer> start(std::chrono::milliseconds interval, bool repeating,
                                         std::function<void()> fire) override {
        return add(interval, repeating, std::move(fire));
    }
    // Fires the oldest running timer of this interval, then lets what it set going run; false when
    // there is none.
    bool fire(std::chrono::milliseconds interval) {
        if (!ManualTimerBank::fire(interval, Pick::oldest)) return false;
        drainEvents();
        return true;
    }
    // The intervals of the running one-shot timers (retry waits, limits), oldest first.
    QList<qint64> waits() const {
        QList<qint64> out;
        for (const auto &e : entries) {
            if (e->active && !e->repeating) out << qint64(e->interval.count());
        }
        return out;
    }
};
