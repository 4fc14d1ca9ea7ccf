#pragma once

// "模版创建任务", the cron-task form over the task page: a dimmed layer (a tap closes it, except
// while submitting) and a panel 600 wide, at most 95 % of the window high, with the name, the
// stocks (when the template needs them), the agent, the schedule, the date range, the push
// channels and the footer. Its state lives in CronTaskFormState.

#include "features/tasks/cron_task_form_state.h"
#include "features/tasks/task_form_fields.h"
#include "features/tasks/task_overlay_views.h"
#include "features/tasks/task_page_layers.h"

#include <QPointer>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class StyledText;
class TaskMiniButton;

struct CronTaskFormHooks {
    // Shows the channel manager; its close makes the form load the connections again.
    TaskOverlayViews::ChannelManager channelManager;
};

class CronTaskForm : public TaskPageLayer {
    Q_OBJECT
public:
    CronTaskForm(QWidget *page, TaskTemplate templ, CronTaskFormHooks hooks = {}, CronFormDeps deps = {});

    CronTaskFormState *state() const { return state_; }
    static constexpr int kWidth = 600;

    // The parts, for tests and screenshots.
    QLineEdit *nameField() const { return name_; }
    QAbstractButton *stockBox() const { return stockBox_; }
    QList<QAbstractButton *> stockChipRemovers() const { return chipRemovers_; }
    QStringList stockChipLabels() const;
    QComboBox *agentBox() const { return agent_; }
    QList<QAbstractButton *> frequencyButtons() const;
    QComboBox *weekdayBox() const { return weekday_; }
    TaskFieldBox *timeBox() const { return time_; }
    QString cronLabelText() const;
    TaskFieldBox *startBox() const { return start_; }
    TaskFieldBox *endBox() const { return end_; }
    QList<QAbstractButton *> connectionChecks() const { return checks_; }
    QAbstractButton *channelManagerButton() const { return manage_; }
    QString formErrorText() const;  // empty when none is shown
    QAbstractButton *cancelButton() const { return cancel_; }
    QAbstractButton *submitButton() const { return submit_; }
    QAbstractButton *closeButton() const;
    TaskFormField *field(const QString &key) const;  // "taskName", "targetSubject", "model", "frequency", "dates"

    void openStockPicker();
    void openTimePicker();
    void openDatePicker(bool start);
    void openChannelManager();

Q_SIGNALS:
    void created();  // the task was created; the form closes with closeRequested

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dismiss() override;
    void cancel() override { requestClose(); }

private:
    void build();
    QWidget *buildSchedule();
    QWidget *buildDates();
    QWidget *buildNotify();
    void sync();
    void syncChips();
    void syncConnections();
    void syncAgents();
    void requestClose();
    void placePanel();

    CronTaskFormState *state_;
    CronTaskFormHooks hooks_;

    QWidget *header_ = nullptr;
    QWidget *content_ = nullptr;
    QWidget *footer_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QLineEdit *name_ = nullptr;
    QAbstractButton *stockBox_ = nullptr;
    QWidget *chips_ = nullptr;
    QList<QAbstractButton *> chipRemovers_;
    QStringList shownChips_;
    QComboBox *agent_ = nullptr;
    QList<QJsonObject> shownModels_;
    QButtonGroup *frequency_ = nullptr;
    QComboBox *weekday_ = nullptr;
    QComboBox *monthDay_ = nullptr;
    TaskFieldBox *time_ = nullptr;
    StyledText *cronLabel_ = nullptr;
    TaskFieldBox *start_ = nullptr;
    TaskFieldBox *end_ = nullptr;
    QAbstractButton *startClear_ = nullptr;
    QAbstractButton *endClear_ = nullptr;
    QWidget *connectionsBox_ = nullptr;
    QVBoxLayout *connectionsRows_ = nullptr;
    QList<QAbstractButton *> checks_;
    QList<NotifyConnection> shownConnections_;
    bool shownConnectionsLoaded_ = false;
    QWidget *emptyConnections_ = nullptr;
    QAbstractButton *manage_ = nullptr;
    StyledText *formError_ = nullptr;
    QWidget *formErrorBox_ = nullptr;
    QAbstractButton *cancel_ = nullptr;
    QAbstractButton *submit_ = nullptr;
    TaskMiniButton *close_ = nullptr;
    QHash<QString, TaskFormField *> fields_;
};
