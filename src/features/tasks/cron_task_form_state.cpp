/*
 * Holds the cron-task form's values, schedule, chosen stocks, push connections and messages, and
 * tells the view of each change through changed(). The constructor fills any missing dependency
 * and resets the values from the template; start() then runs loadData once, which loads the
 * agents, then the stocks, then the push connections, one after another. Setters write one value
 * and clear its matching message where there is one. submit() checks the fields, builds the
 * request from the current values and sends it; on success it emits created() and
 * closeRequested(). A CoroGuard tells each coroutine whether the object still stands after a wait,
 * so nothing is written to a gone state.
 */
#include "features/tasks/cron_task_form_state.h"

#include "data/api/channel_api.h"
#include "data/api/task_api.h"
#include "design/widgets/toast.h"
#include "features/credit/credit_providers.h"
#include "features/tasks/task_time_limit.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QPointer>

namespace {

// Tag for every log line written from this file.
const QString kCronTaskFormStateTag = QStringLiteral("CronTaskCreate");

// Default backend: each call goes straight to TaskApi or ChannelApi, both built on the same
// client.
class CronTaskFormStateRestBackend : public CronFormBackend {
public:
    explicit CronTaskFormStateRestBackend(DioClient &client) : tasks_(client), channels_(client) {}
    QCoro::Task<QList<QJsonObject>> getModels() override { return tasks_.getModels(); }
    QCoro::Task<QList<QJsonObject>> getStocks() override { return tasks_.getStocks(); }
    QCoro::Task<QList<ChannelConnectionModel>> listConnections() override { return channels_.listConnections(); }
    QCoro::Task<QJsonObject> createCronTask(CreateCronTaskRequest request) override {
        return tasks_.createCronTask(std::move(request));
    }

private:
    TaskApi tasks_;
    ChannelApi channels_;
};

}  // namespace

std::shared_ptr<CronFormBackend> makeRestCronFormBackend(DioClient &client) {
    return std::make_shared<CronTaskFormStateRestBackend>(client);
}

CronTaskFormState::CronTaskFormState(TaskTemplate templ, CronFormDeps deps, QObject *parent)
    : QObject(parent), templ_(std::move(templ)), deps_(std::move(deps)) {
    // Each dependency left empty gets a default: the REST backend on the shared client, new
    // timers, today's local date, and a credit refresh that starts both notifier fetches without
    // waiting for them.
    if (!deps_.backend) deps_.backend = makeRestCronFormBackend(DioClient::instance());
    if (!deps_.timers) deps_.timers = std::make_shared<TaskPageTimers>();
    if (!deps_.today) deps_.today = [] { return Clock::nowLocal().date(); };
    if (!deps_.refreshCredit) {
        deps_.refreshCredit = [] {
            detach(CreditAccountNotifier::instance().fetch());
            detach(CreditStatusNotifier::instance().fetch());
        };
    }
    resetForm();
}

void CronTaskFormState::resetForm() {
    // The name, prompt and agent come from the template; the last two members start empty.
    values_ = CronFormValues{templ_.defaultTaskName, templ_.defaultPrompt, templ_.agentName, {}, {}};
    schedule_ = Schedule{};
    // Without a template cron type the frequency keeps Schedule's default.
    if (!templ_.defaultCronType.isEmpty()) schedule_.frequency = frequencyOf(templ_.defaultCronType);
    schedule_.time = parseDefaultTime(templ_.defaultExecuteTime);
    selectedStocks_.clear();
    connections_.clear();
    // Cleared so the next loadNotifyConnections fetches again.
    connectionsLoaded_ = false;
    submitError_.reset();
    errors_.clear();
}

void CronTaskFormState::start() {
    // A second call does nothing, and resetForm leaves started_ as it is.
    if (started_) return;
    started_ = true;
    detach(loadData());
}

QCoro::Task<> CronTaskFormState::loadData() {
    CoroGuard guard(this);
    // Held in locals so the shared backend and timers outlive the waits even if this object goes.
    std::shared_ptr<CronFormBackend> backend = deps_.backend;
    std::shared_ptr<TaskPageTimers> timers = deps_.timers;

    modelsLoading_ = true;
    modelsError_.reset();
    Q_EMIT changed();
    QString error;
    bool failed = false, timedOut = false;
    try {
        const QList<QJsonObject> unique =
            uniqueAgentChoices(co_await withinLimit(timers, backend->getModels(), loadLimit));
        if (guard.stands()) {
            models_ = unique;
            modelsLoading_ = false;
            // The template's agent wins; the server's first one only fills an empty choice.
            if (!models_.isEmpty() && values_.model.isEmpty()) values_.model = agentValueOf(models_.first());
            Q_EMIT changed();
        }
    } catch (const std::exception &e) {
        failed = true;
        // timedOut picks between the time-limit text and the general one, for both the log and the
        // user message.
        timedOut = isTimeLimit(e);
        error = errorText(e);
    }
    if (failed) {
        Logger::w(kCronTaskFormStateTag,
                  timedOut ? QStringLiteral("加载模型列表超时（10s）") : QStringLiteral("加载模型列表失败 | ") + error);
        if (guard.stands()) {
            modelsLoading_ = false;
            // The user sees a short message; the server's detail goes only to the log.
            modelsError_ = timedOut ? QStringLiteral("模型列表加载超时") : QStringLiteral("模型列表加载失败");
            Q_EMIT changed();
        }
    }
    guard.check();

    stocksLoading_ = true;
    Q_EMIT changed();
    // timedOut and error keep the agent step's values, but they are read only when this step
    // fails, and then the catch has overwritten them.
    failed = false;
    try {
        const QList<QJsonObject> stocks = co_await withinLimit(timers, backend->getStocks(), loadLimit);
        if (guard.stands()) stocks_ = stocks;
    } catch (const std::exception &e) {
        failed = true;
        timedOut = isTimeLimit(e);
        error = errorText(e);
    }
    // A failed stock load is only logged; stocks_ keeps its earlier list and the user sees no
    // message.
    if (failed)
        Logger::w(kCronTaskFormStateTag,
                  timedOut ? QStringLiteral("加载股票列表超时（10s）") : QStringLiteral("加载股票列表失败 | ") + error);
    guard.check();
    // Loading ends on both paths, so the view never stays in its loading look.
    stocksLoading_ = false;
    Q_EMIT changed();

    co_await loadNotifyConnections();
}

QCoro::Task<> CronTaskFormState::loadNotifyConnections() {
    // Already loaded: nothing to do; reloadConnections clears the flag first.
    if (connectionsLoaded_) co_return;
    CoroGuard guard(this);
    std::shared_ptr<CronFormBackend> backend = deps_.backend;
    std::optional<QList<NotifyConnection>> offered;
    try {
        const QList<ChannelConnectionModel> all = co_await guard(backend->listConnections());
        QList<NotifyConnection> kept;
        for (const ChannelConnectionModel &c : all) {
            // Only push providers are kept, each turned into a NotifyConnection.
            if (isNotifyProvider(c.provider)) kept.append(notifyConnectionOf(c.provider, c.maskedDisplay));
        }
        offered = kept;
    } catch (const std::exception &) {
        // Nothing to offer: the box shows the way to the channel manager.
    }
    // On failure the earlier list stays, yet the flag is still set, so no retry happens until
    // reloadConnections; after resetForm that list is empty and the box shows the way to the
    // channel manager.
    if (offered) connections_ = *offered;
    connectionsLoaded_ = true;
    Q_EMIT changed();
}

void CronTaskFormState::reloadConnections() {
    // The fetched list replaces connections_ whole, so ticks made before the reload are dropped.
    connectionsLoaded_ = false;
    detach(loadNotifyConnections());
}

// ---- input ----

void CronTaskFormState::setTaskName(const QString &name) {
    values_.taskName = name;
    Q_EMIT changed();
}

void CronTaskFormState::setModel(const QString &value) {
    values_.model = value;
    errors_.remove(QStringLiteral("model"));
    Q_EMIT changed();
}

void CronTaskFormState::setFrequency(const QString &frequency) {
    // Frequency changes are ignored while a submit runs.
    if (submitting_) return;
    schedule_.frequency = frequency;
    Q_EMIT changed();
}

void CronTaskFormState::setDayOfWeek(const QString &code) {
    schedule_.dayOfWeek = code;
    Q_EMIT changed();
}

void CronTaskFormState::setDayOfMonth(int day) {
    schedule_.dayOfMonth = day;
    Q_EMIT changed();
}

void CronTaskFormState::setTime(ClockTime time) {
    schedule_.time = time;
    Q_EMIT changed();
}

void CronTaskFormState::setSelectedStocks(const QStringList &codes) {
    selectedStocks_ = codes;
    Q_EMIT changed();
}

void CronTaskFormState::removeStock(const QString &code) {
    selectedStocks_.removeAll(code);
    Q_EMIT changed();
}

void CronTaskFormState::setStartDate(const QString &date) {
    values_.startDate = date;
    // Clearing the start date keeps the end date; setting it drops an end date that
    // endSurvivesStart rejects.
    if (!date.isEmpty()) {
        errors_.remove(QStringLiteral("startTime"));
        if (!endSurvivesStart(values_.endDate, date)) values_.endDate.clear();
    }
    Q_EMIT changed();
}

void CronTaskFormState::setEndDate(const QString &date) {
    values_.endDate = date;
    if (!date.isEmpty()) errors_.remove(QStringLiteral("endTime"));
    Q_EMIT changed();
}

void CronTaskFormState::setConnectionSelected(int index, bool selected) {
    // An out-of-range index is ignored.
    if (submitting_ || index < 0 || index >= connections_.size()) return;
    connections_[index].selected = selected;
    Q_EMIT changed();
}

// ---- state ----

std::optional<QString> CronTaskFormState::error(const QString &key) const {
    const auto it = errors_.constFind(key);
    return it == errors_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<QString> CronTaskFormState::formError() const {
    // A submit error wins over the prompt's message.
    if (submitError_) return submitError_;
    // The prompt comes from the template and has no field of its own: its message shows here.
    return error(QStringLiteral("prompt"));
}

QString CronTaskFormState::modelHint() const {
    // Loading comes first; only then does an empty list give "暂无可用智能体".
    if (modelsLoading_) return QStringLiteral("加载中...");
    return models_.isEmpty() ? QStringLiteral("暂无可用智能体") : QStringLiteral("选择智能体");
}

// ---- submit ----

QCoro::Task<bool> CronTaskFormState::submit() {
    // A second submit while one runs returns false at once.
    if (submitting_) co_return false;
    CoroGuard guard(this);
    const QDate today = deps_.today();
    QHash<QString, QString> failing;
    // Five fields are checked against today; errors_ is then replaced whole, so a field fixed
    // since the last try loses its message.
    for (const char *key : {"taskName", "prompt", "model", "startTime", "endTime"}) {
        if (const auto message = validateField(QLatin1String(key), values_, today))
            failing.insert(QLatin1String(key), *message);
    }
    // Example: a template that needs a target with no stock chosen gets the targetSubject message,
    // and submit returns false without calling the backend.
    if (needsTarget() && selectedStocks_.isEmpty())
        failing.insert(QStringLiteral("targetSubject"), QStringLiteral("该模板需要分析标的，请选择自选股"));
    errors_ = failing;
    if (!failing.isEmpty()) {
        Q_EMIT changed();
        co_return false;
    }

    submitting_ = true;
    submitError_.reset();
    Q_EMIT changed();
    // The request is a value built before the wait, so edits made while it runs do not change what
    // is sent.
    const CreateCronTaskRequest request = buildCreateRequest(values_, selectedStocks_, schedule_, templ_, connections_);
    std::shared_ptr<CronFormBackend> backend = deps_.backend;
    // Copied so the refresh can run without reading deps_.
    std::function<void()> refreshCredit = deps_.refreshCredit;
    bool ok = false;
    QString error;
    try {
        co_await backend->createCronTask(request);
        ok = true;
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    if (ok && guard.stands()) {
        // Only a form that is still there tells of it: one closed while the request ran (at a
        // sign-out, say) is gone with its listeners.
        Q_EMIT created();
        // A created() listener may delete this object, so stands() is checked again before the
        // credit refresh, the toast and the close request.
        if (guard.stands()) {
            refreshCredit();
            ToastNotifier::instance().show(QStringLiteral("任务创建成功"), ToastType::success);
            Q_EMIT closeRequested();
        }
    } else if (!ok) {
        // The server's own words go to the log only.
        Logger::e(kCronTaskFormStateTag, QStringLiteral("创建任务失败"), error);
        if (guard.stands()) submitError_ = QStringLiteral("创建任务失败，请重试");
    }
    // submitting_ is cleared on both paths when the object still stands; the caller gets ok either
    // way.
    if (guard.stands()) {
        submitting_ = false;
        Q_EMIT changed();
    }
    co_return ok;
}
