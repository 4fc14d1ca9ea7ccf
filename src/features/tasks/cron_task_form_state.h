#pragma once

// The cron-task form without its widgets: the prefill from the template, the three loads one after
// the other (agents, stocks, connections), the fields, the checks, the schedule and its label, and
// the registration. The form (CronTaskForm) only draws this state and forwards input to it.
//
// "Shown" is the life of this object: every step after an await checks that it still exists.

#include "data/models/channel_models.h"
#include "data/models/task_models.h"
#include "features/tasks/task_create_rules.h"
#include "features/tasks/task_page_backend.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DioClient;

class CronFormBackend {
public:
    virtual ~CronFormBackend() = default;
    virtual QCoro::Task<QList<QJsonObject>> getModels() = 0;
    virtual QCoro::Task<QList<QJsonObject>> getStocks() = 0;
    virtual QCoro::Task<QList<ChannelConnectionModel>> listConnections() = 0;  // its own 15 s limit
    virtual QCoro::Task<QJsonObject> createCronTask(CreateCronTaskRequest request) = 0;
};
std::shared_ptr<CronFormBackend> makeRestCronFormBackend(DioClient &client);

struct CronFormDeps {
    std::shared_ptr<CronFormBackend> backend;  // default: the task centre and channels on DioClient::instance()
    std::shared_ptr<TaskPageTimers> timers;    // default: QTimer (the 10 s limits)
    std::function<QDate()> today;              // default: the local date of Clock
    std::function<void()> refreshCredit;       // default: the credit account and status, not waited for
};

class CronTaskFormState : public QObject {
    Q_OBJECT
public:
    static inline std::chrono::milliseconds loadLimit{10000};

    CronTaskFormState(TaskTemplate templ, CronFormDeps deps = {}, QObject *parent = nullptr);

    // Creation: the prefill, then the loads (not waited for).
    void start();
    QCoro::Task<> loadData();
    QCoro::Task<> loadNotifyConnections();
    // The channel manager closed: the connections are fetched again, all ticked.
    void reloadConnections();

    // ---- input ----
    void setTaskName(const QString &name);
    void setModel(const QString &value);
    void setFrequency(const QString &frequency);
    void setDayOfWeek(const QString &code);
    void setDayOfMonth(int day);
    void setTime(ClockTime time);
    void setSelectedStocks(const QStringList &codes);
    void removeStock(const QString &code);
    void setStartDate(const QString &date);
    void setEndDate(const QString &date);
    void setConnectionSelected(int index, bool selected);

    // Runs the checks and, when they pass, registers; true when the task was created.
    QCoro::Task<bool> submit();

    // ---- state ----
    const TaskTemplate &templ() const { return templ_; }
    const QString &taskName() const { return values_.taskName; }
    const QString &prompt() const { return values_.prompt; }
    const QString &model() const { return values_.model; }
    const QString &startDate() const { return values_.startDate; }
    const QString &endDate() const { return values_.endDate; }
    const Schedule &schedule() const { return schedule_; }
    const QStringList &selectedStocks() const { return selectedStocks_; }
    const QList<NotifyConnection> &connections() const { return connections_; }
    bool connectionsLoaded() const { return connectionsLoaded_; }
    bool isSubmitting() const { return submitting_; }
    const std::optional<QString> &submitError() const { return submitError_; }
    // The form's own error line: the failed registration, else the prompt's message.
    std::optional<QString> formError() const;
    const QHash<QString, QString> &errors() const { return errors_; }
    std::optional<QString> error(const QString &key) const;
    const QList<QJsonObject> &stocks() const { return stocks_; }
    const QList<QJsonObject> &models() const { return models_; }
    bool stocksLoading() const { return stocksLoading_; }
    bool modelsLoading() const { return modelsLoading_; }
    const std::optional<QString> &modelsError() const { return modelsError_; }
    bool needsTarget() const { return templ_.needTarget == 1; }
    bool canSubmit() const { return !submitting_ && !modelsLoading_ && !models_.isEmpty(); }
    QString cronExpr() const { return buildCronExpr(schedule_); }
    QString cronLabel() const { return formatCronLabel(schedule_); }
    // The agent field's hint while nothing is chosen.
    QString modelHint() const;
    QDate today() const { return deps_.today(); }

Q_SIGNALS:
    void changed();
    void created();  // onSuccess; then the form closes itself (closeRequested)
    void closeRequested();

private:
    void resetForm();

    TaskTemplate templ_;
    CronFormDeps deps_;
    CronFormValues values_;
    Schedule schedule_;
    QStringList selectedStocks_;
    QList<NotifyConnection> connections_;
    bool connectionsLoaded_ = false;
    bool submitting_ = false;
    std::optional<QString> submitError_;
    QHash<QString, QString> errors_;
    QList<QJsonObject> stocks_;
    QList<QJsonObject> models_;
    bool stocksLoading_ = false;
    bool modelsLoading_ = false;
    std::optional<QString> modelsError_;
    bool started_ = false;
};
