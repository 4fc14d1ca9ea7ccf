/*
 * Shows the form for creating a scheduled task from a template as a layer over a page.
 * CronTaskFormState holds the values, errors and loading flags. The constructor makes it first,
 * build() creates each widget once, and every changed signal runs sync(), which pushes the whole
 * state back into the widgets. User edits and picker results go the other way, straight into the
 * state's setters. The lists that can change (chips, agents, connections) are rebuilt only when
 * the state's list differs from the copy last shown. While the state is submitting, sync disables
 * the inputs and requestClose does nothing.
 */
#include "features/tasks/cron_task_form.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/flow_layout.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/tasks/cron_stock_box.h"
#include "features/tasks/stock_select_dialog.h"
#include "features/tasks/task_create_dialogs.h"
#include "features/tasks/task_mini_button.h"
#include "features/tasks/task_overlay_scroll.h"
#include "features/tasks/task_row_style.h"
#include "utils/async.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

// ---- form ----

CronTaskForm::CronTaskForm(QWidget *page, TaskTemplate templ, CronTaskFormHooks hooks, CronFormDeps deps)
    : TaskPageLayer(page, kWidth, {}), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("CronTaskForm"));
    // The state must exist before build(), which reads its task name and whether a target is
    // needed. It is parented to the form.
    state_ = new CronTaskFormState(std::move(templ), std::move(deps), this);
    // Widgets are built before the first sync, which writes into all of them.
    build();
    connect(state_, &CronTaskFormState::changed, this, &CronTaskForm::sync);
    connect(state_, &CronTaskFormState::created, this, &CronTaskForm::created);
    connect(state_, &CronTaskFormState::closeRequested, this, &TaskPageLayer::closeRequested);
    // The first sync fills the widgets from the template's values before start() lets the state
    // begin its work.
    sync();
    state_->start();
}

void CronTaskForm::requestClose() {
    // Cancel, the close button and dismiss all go through here, so none of them can close the form
    // mid-submit.
    if (state_->isSubmitting()) return;
    Q_EMIT closeRequested();
}

void CronTaskForm::dismiss() {
    requestClose();
}

QAbstractButton *CronTaskForm::closeButton() const {
    return close_;
}

TaskFormField *CronTaskForm::field(const QString &key) const {
    // An unknown key gives a null pointer.
    return fields_.value(key);
}

void CronTaskForm::build() {
    auto *col = new QVBoxLayout(card_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *header = new QWidget(card_);
    header_ = header;
    auto *head = new QHBoxLayout(header);
    head->setContentsMargins(24, 18, 18, 14);
    head->setSpacing(10);
    auto *clock = new IconView(
        AppIcons::named(TaskGlyphs::kClock), 20, [](const QWidget *) { return TaskPalette::cron(); }, header);
    clock->setFixedSize(20, 20);
    head->addWidget(clock);
    head->addWidget(taskFormText(QStringLiteral("模版创建任务"), AppFonts::Size::heading,
                                 tokenOf(&AppColors::textPrimary), header, AppFonts::kSemiBold),
                    1);
    close_ = new TaskMiniButton(TaskGlyphs::kClose, QStringLiteral("关闭"), {}, header);
    connect(close_, &TaskMiniButton::tapped, this, [this] { requestClose(); });
    head->addWidget(close_);
    col->addWidget(header);

    scroll_ = taskOverlayScroll(card_);
    auto *content = new QWidget(scroll_);
    content_ = content;
    content->setAutoFillBackground(false);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(24, 8, 24, 16);
    body->setSpacing(20);

    name_ = new QLineEdit(state_->taskName());
    name_->setFixedHeight(TaskFieldBox::kHeight);
    name_->setObjectName(QStringLiteral("CronTaskName"));
    connect(name_, &QLineEdit::textEdited, state_, &CronTaskFormState::setTaskName);
    fields_.insert(QStringLiteral("taskName"), new TaskFormField(QStringLiteral("任务名称"), name_, content));
    body->addWidget(fields_.value(QStringLiteral("taskName")));

    // The stock field exists only for templates that need a target; sync touches the box only when
    // stockBox_ is set.
    if (state_->needsTarget()) {
        auto *box = new CronStockBox(nullptr);
        stockBox_ = box;
        chips_ = box->content();
        connect(box, &QAbstractButton::clicked, this, &CronTaskForm::openStockPicker);
        fields_.insert(QStringLiteral("targetSubject"), new TaskFormField(QStringLiteral("分析标的"), box, content));
        body->addWidget(fields_.value(QStringLiteral("targetSubject")));
    }

    agent_ = new TaskComboBox;
    agent_->setObjectName(QStringLiteral("CronTaskAgent"));
    // activated fires only on user choice, not on sync's setCurrentIndex, so sync does not loop
    // back into the state; the bounds check drops index -1.
    connect(agent_, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < shownModels_.size()) state_->setModel(agentValueOf(shownModels_.at(i)));
    });
    fields_.insert(QStringLiteral("model"), new TaskFormField(QStringLiteral("智能体选择"), agent_, content));
    body->addWidget(fields_.value(QStringLiteral("model")));

    fields_.insert(QStringLiteral("frequency"),
                   new TaskFormField(QStringLiteral("执行频率"), buildSchedule(), content));
    body->addWidget(fields_.value(QStringLiteral("frequency")));
    fields_.insert(QStringLiteral("dates"), new TaskFormField(QStringLiteral("生效日期范围"), buildDates(), content));
    body->addWidget(fields_.value(QStringLiteral("dates")));
    body->addWidget(buildNotify());

    formErrorBox_ = new QWidget(content);
    formErrorBox_->setObjectName(QStringLiteral("CronTaskFormError"));
    formErrorBox_->setStyleSheet(
        QStringLiteral("#CronTaskFormError { border: 1px solid %1; border-radius: 10px; background: %2; }")
            .arg(TaskPalette::failed().name(QColor::HexArgb),
                 TaskPalette::soft(TaskPalette::failed()).name(QColor::HexArgb)));
    formErrorBox_->setAttribute(Qt::WA_StyledBackground);
    auto *errRow = new QHBoxLayout(formErrorBox_);
    errRow->setContentsMargins(14, 10, 14, 10);
    formError_ = taskFormText(QString(), AppFonts::Size::compact, taskFailedRed(), formErrorBox_);
    formError_->setWrap(true);
    errRow->addWidget(formError_);
    body->addWidget(formErrorBox_);
    body->addStretch(1);
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on
    col->addWidget(scroll_, 1);

    auto *footer = new QWidget(card_);
    footer_ = footer;
    auto *foot = new QHBoxLayout(footer);
    foot->setContentsMargins(24, 12, 24, 18);
    foot->setSpacing(12);
    foot->addStretch(1);
    cancel_ = new StyledButton(TaskPalette::dialogButton(), QStringLiteral("取消"), footer);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { requestClose(); });
    submit_ = new StyledButton(TaskPalette::cronSubmitButton(), footer);
    submit_->setObjectName(QStringLiteral("CronTaskSubmit"));
    connect(submit_, &QAbstractButton::clicked, this, [this] { detach(state_->submit()); });
    foot->addWidget(cancel_);
    foot->addWidget(submit_);
    col->addWidget(footer);
}

QWidget *CronTaskForm::buildSchedule() {
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto *radios = new QHBoxLayout;
    radios->setSpacing(24);
    frequency_ = new QButtonGroup(w);
    frequency_->setExclusive(true);
    // Each radio's id is its index here, and its property holds the wire value that sync compares
    // against frequency.
    const QList<QPair<QString, QString>> options{{QStringLiteral("按日"), QStringLiteral("daily")},
                                                 {QStringLiteral("按周"), QStringLiteral("weekly")},
                                                 {QStringLiteral("按月"), QStringLiteral("monthly")}};
    for (int i = 0; i < options.size(); ++i) {
        auto *r = new TaskChoiceMark(options.at(i).first, true, w);
        r->setProperty("frequency", options.at(i).second);
        frequency_->addButton(r, i);
        radios->addWidget(r);
    }
    radios->addStretch(1);
    // options is captured by value so the lambda can map an id back to its value after build
    // returns.
    connect(frequency_, &QButtonGroup::idClicked, this,
            [this, options](int id) { state_->setFrequency(options.at(id).second); });
    col->addLayout(radios);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    weekday_ = new TaskComboBox(w);
    weekday_->setMinimumWidth(120);
    for (const Weekday &d : weekdays()) weekday_->addItem(d.label, d.code);
    connect(weekday_, &QComboBox::activated, this,
            [this](int i) { state_->setDayOfWeek(weekday_->itemData(i).toString()); });
    monthDay_ = new TaskComboBox(w);
    monthDay_->setMinimumWidth(120);
    // Days 1 to 31 carry their number as item data, which sync looks up with findData.
    for (int d = 1; d <= 31; ++d) monthDay_->addItem(QStringLiteral("%1号").arg(d), d);
    connect(monthDay_, &QComboBox::activated, this,
            [this](int i) { state_->setDayOfMonth(monthDay_->itemData(i).toInt()); });
    time_ = new TaskFieldBox(TaskGlyphs::kClock, QStringLiteral("HH:mm"), w);
    time_->setObjectName(QStringLiteral("CronTaskTime"));
    time_->setFixedWidth(130);
    connect(time_, &QAbstractButton::clicked, this, &CronTaskForm::openTimePicker);
    cronLabel_ = taskFormText(QString(), AppFonts::Size::caption, tokenOf(&AppColors::textTertiary), w);
    row->addWidget(weekday_);
    row->addWidget(monthDay_);
    row->addWidget(time_);
    row->addWidget(cronLabel_, 1);
    col->addLayout(row);
    return w;
}

QWidget *CronTaskForm::buildDates() {
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // Builds both date boxes with the same code; start decides the labels, names, setters and
    // which members are filled.
    for (bool start : {true, false}) {
        auto *col = new QVBoxLayout;
        col->setSpacing(6);
        col->addWidget(taskFormText(start ? QStringLiteral("开始日期") : QStringLiteral("结束日期"),
                                    AppFonts::Size::caption, tokenOf(&AppColors::textTertiary), w));
        auto *box = new TaskFieldBox(TaskGlyphs::kCalendar, QStringLiteral("yyyy-MM-dd"), w);
        box->setObjectName(start ? QStringLiteral("CronTaskStart") : QStringLiteral("CronTaskEnd"));
        auto *clear = new TaskMiniButton(TaskGlyphs::kClose, QString(), {}, box);
        connect(clear, &TaskMiniButton::tapped, this,
                [this, start] { start ? state_->setStartDate(QString()) : state_->setEndDate(QString()); });
        box->setTrailing(clear);
        connect(box, &QAbstractButton::clicked, this, [this, start] { openDatePicker(start); });
        col->addWidget(box);
        row->addLayout(col, 1);
        (start ? start_ : end_) = box;
        (start ? startClear_ : endClear_) = clear;
    }
    return w;
}

QWidget *CronTaskForm::buildNotify() {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("CronTaskNotify"));
    box->setAttribute(Qt::WA_StyledBackground);
    connectionsBox_ = box;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(8);
    col->addWidget(taskFormText(QStringLiteral("推送渠道"), AppFonts::Size::body, tokenOf(&AppColors::textPrimary), box,
                                AppFonts::kMedium));
    col->addWidget(taskFormText(QStringLiteral("任务完成时推送到已绑定的连接（默认发送，可取消）"),
                                AppFonts::Size::caption, tokenOf(&AppColors::textTertiary), box));
    connectionsRows_ = new QVBoxLayout;
    connectionsRows_->setSpacing(8);
    col->addLayout(connectionsRows_);
    emptyConnections_ = new QWidget(box);
    auto *empty = new QVBoxLayout(emptyConnections_);
    empty->setContentsMargins(0, 4, 0, 0);
    empty->setSpacing(8);
    empty->addWidget(taskFormText(QStringLiteral("暂未绑定任何推送渠道"), AppFonts::Size::compact,
                                  tokenOf(&AppColors::textSecondary), emptyConnections_));
    manage_ = new StyledButton(TaskPalette::dialogButton(), QStringLiteral("去连接管理创建连接"), emptyConnections_);
    manage_->setObjectName(QStringLiteral("CronTaskManageChannels"));
    manage_->setFixedWidth(180);
    connect(manage_, &QAbstractButton::clicked, this, &CronTaskForm::openChannelManager);
    empty->addWidget(manage_, 0, Qt::AlignLeft);
    col->addWidget(emptyConnections_);
    return box;
}

// ---- sync ----

void CronTaskForm::sync() {
    const CronTaskFormState &s = *state_;
    const bool busy = s.isSubmitting();
    // Compared first because setText moves the cursor; textEdited comes only from the user, so
    // this write does not echo back.
    if (name_->text() != s.taskName()) name_->setText(s.taskName());
    name_->setEnabled(!busy);
    fields_.value(QStringLiteral("taskName"))->setError(s.error(QStringLiteral("taskName")));
    if (stockBox_) {
        syncChips();
        stockBox_->setEnabled(!busy);
        fields_.value(QStringLiteral("targetSubject"))->setError(s.error(QStringLiteral("targetSubject")));
    }
    syncAgents();
    const std::optional<QString> modelError = s.error(QStringLiteral("model"));
    // A validation error on the model wins over a failure to load the models.
    fields_.value(QStringLiteral("model"))->setError(modelError ? modelError : s.modelsError());

    const QString freq = s.schedule().frequency;
    for (QAbstractButton *b : frequency_->buttons()) {
        b->setChecked(b->property("frequency").toString() == freq);
        b->setEnabled(!busy);
    }
    weekday_->setVisible(freq == QLatin1String("weekly"));
    // A value that is not listed gives index -1, and the box shows nothing.
    weekday_->setCurrentIndex(weekday_->findData(s.schedule().dayOfWeek));
    monthDay_->setVisible(freq == QLatin1String("monthly"));
    monthDay_->setCurrentIndex(monthDay_->findData(s.schedule().dayOfMonth));
    for (QWidget *w :
         {static_cast<QWidget *>(weekday_), static_cast<QWidget *>(monthDay_), static_cast<QWidget *>(time_)})
        w->setEnabled(!busy);
    // Zero-padded: hour 9 and minute 5 show as 09:05.
    time_->setValue(QStringLiteral("%1:%2")
                        .arg(s.schedule().time.hour, 2, 10, QLatin1Char('0'))
                        .arg(s.schedule().time.minute, 2, 10, QLatin1Char('0')));
    cronLabel_->setText(s.cronLabel());

    start_->setValue(s.startDate());
    end_->setValue(s.endDate());
    start_->setEnabled(!busy);
    end_->setEnabled(!busy);
    // Each cross shows only when its date is set and no submit is running.
    startClear_->setVisible(!s.startDate().isEmpty() && !busy);
    endClear_->setVisible(!s.endDate().isEmpty() && !busy);
    const std::optional<QString> startError = s.error(QStringLiteral("startTime"));
    // Only one error fits under the date pair, and the start date's is preferred.
    fields_.value(QStringLiteral("dates"))->setError(startError ? startError : s.error(QStringLiteral("endTime")));

    syncConnections();
    manage_->setEnabled(!busy);
    const std::optional<QString> formError = s.formError();
    formErrorBox_->setVisible(formError.has_value());
    formError_->setText(formError.value_or(QString()));

    cancel_->setEnabled(!busy);
    submit_->setText(busy ? QStringLiteral("创建中...") : QStringLiteral("创建任务"));
    // Enabling follows canSubmit, not just busy, so the state decides whether the form is
    // complete.
    submit_->setEnabled(s.canSubmit());
    close_->setInert(busy);
    // Errors, chips and connection rows change the content's height, so the panel is placed again
    // after every sync.
    placePanel();
    // Recomputed on every sync from this widget's colours, so the box follows the current theme.
    connectionsBox_->setStyleSheet(
        QStringLiteral("#CronTaskNotify { border: 1px solid %1; border-radius: 12px; background: %2; }")
            .arg(AppColors::borderSubtle(this).name(QColor::HexArgb),
                 AppColors::surfaceElevated(this).name(QColor::HexArgb)));
}

void CronTaskForm::syncChips() {
    const QStringList codes = state_->selectedStocks();
    QStringList labels;
    for (const QString &c : codes) labels << stockLabel(state_->stocks(), c);
    // Skips the rebuild when the labels are unchanged; the first call has no layout yet, so it
    // builds even an empty box.
    if (labels == shownChips_ && chips_->layout()) return;
    shownChips_ = labels;
    chipRemovers_.clear();
    // Deleting a layout leaves its widgets, so the direct children are deleted separately.
    delete chips_->layout();
    for (QWidget *child : chips_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete child;
    // The chips keep their own width and wrap onto further rows.
    auto *grid = new FlowLayout(chips_, 6, 6);
    for (int i = 0; i < codes.size(); ++i) {
        auto *chip = new CronStockChip(labels.at(i), chips_);
        const QString code = codes.at(i);
        // The lambda captures the stock code, not the index, and a tap during submit is ignored.
        connect(chip->removeButton(), &TaskMiniButton::tapped, this, [this, code] {
            if (!state_->isSubmitting()) state_->removeStock(code);
        });
        chipRemovers_ << chip->removeButton();
        grid->addWidget(chip);
    }
    // Switches the box between chips and placeholder and asks for a new height.
    static_cast<CronStockBox *>(stockBox_)->setEmpty(codes.isEmpty());
}

void CronTaskForm::syncAgents() {
    const CronTaskFormState &s = *state_;
    // The combo is refilled when the models differ from the copy last shown or when its count
    // disagrees with them.
    if (shownModels_ != s.models() || agent_->count() != s.models().size()) {
        shownModels_ = s.models();
        agent_->clear();
        for (const QJsonObject &m : shownModels_) agent_->addItem(agentLabelOf(m));
    }
    int current = -1;
    // current stays -1 when no model is set or none matches, which leaves the placeholder hint
    // showing.
    for (int i = 0; i < shownModels_.size(); ++i) {
        if (!s.model().isEmpty() && agentValueOf(shownModels_.at(i)) == s.model()) current = i;
    }
    agent_->setPlaceholderText(s.modelHint());
    agent_->setCurrentIndex(current);
    // Choosing is possible only once the models have loaded, at least one exists and no submit is
    // running.
    agent_->setEnabled(!s.modelsLoading() && !s.isSubmitting() && !s.models().isEmpty());
}

void CronTaskForm::syncConnections() {
    const CronTaskFormState &s = *state_;
    const bool busy = s.isSubmitting();
    // The rows are rebuilt when the connections change; each check box reports by its index i into
    // that list.
    if (s.connections() != shownConnections_ || checks_.size() != s.connections().size()) {
        shownConnections_ = s.connections();
        checks_.clear();
        // takeAt(0) empties the layout one item at a time; each row widget and its layout item are
        // deleted.
        while (QLayoutItem *item = connectionsRows_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (int i = 0; i < shownConnections_.size(); ++i) {
            const NotifyConnection &c = shownConnections_.at(i);
            auto *row = new QWidget(connectionsBox_);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(10);
            auto *check = new TaskChoiceMark(QString(), false, row);
            // Set before the toggled connection exists, so building a row does not write back into
            // the state.
            check->setChecked(c.selected);
            connect(check, &QAbstractButton::toggled, this,
                    [this, i](bool on) { state_->setConnectionSelected(i, on); });
            line->addWidget(check, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(taskFormText(c.label, AppFonts::Size::body, tokenOf(&AppColors::textPrimary), row));
            texts->addWidget(taskFormText(QStringLiteral("已绑定：") + c.detail, AppFonts::Size::caption,
                                          tokenOf(&AppColors::textTertiary), row));
            line->addLayout(texts, 1);
            connectionsRows_->addWidget(row);
            checks_ << check;
        }
    }
    for (int i = 0; i < checks_.size(); ++i) {
        checks_.at(i)->setEnabled(!busy);
        // Checked only when it differs, so an unchanged box emits no toggled.
        if (checks_.at(i)->isChecked() != s.connections().at(i).selected)
            checks_.at(i)->setChecked(s.connections().at(i).selected);
    }
    // The hint and the manage button show only when there is no connection to list.
    emptyConnections_->setVisible(s.connections().isEmpty());
}

// ---- pickers ----

void CronTaskForm::openStockPicker() {
    if (state_->isSubmitting()) return;
    QPointer<CronTaskFormState> st(state_);
    // The coroutine lambda captures nothing and takes everything as parameters, because a
    // coroutine frame keeps copies of its parameters, while a temporary lambda's captures would be
    // gone after the first suspension.
    detach([](QPointer<QWidget> context, QPointer<CronTaskFormState> st, QList<QJsonObject> stocks,
              QStringList selected, bool loading) -> QCoro::Task<> {
        const std::optional<QStringList> chosen = co_await StockSelectDialog::ask(context, stocks, selected, loading);
        // The selection is applied only when the dialog returned a list and the state still
        // exists.
        if (chosen && st) st->setSelectedStocks(*chosen);
    }(QPointer<QWidget>(this), st, state_->stocks(), state_->selectedStocks(), state_->stocksLoading()));
}

void CronTaskForm::openTimePicker() {
    if (state_->isSubmitting()) return;
    detach([](QPointer<QWidget> context, QPointer<CronTaskFormState> st, ClockTime initial) -> QCoro::Task<> {
        const std::optional<ClockTime> chosen = co_await TaskTimePicker::ask(context, initial);
        if (chosen && st) st->setTime(*chosen);
    }(QPointer<QWidget>(this), QPointer<CronTaskFormState>(state_), state_->schedule().time));
}

void CronTaskForm::openDatePicker(bool start) {
    if (state_->isSubmitting()) return;
    const QDate today = state_->today();
    // The start picker opens at today; the end picker's first day comes from the chosen start date
    // and today.
    const QDate first = start ? today : firstSelectableEnd(state_->startDate(), today);
    // The picker opens on the current value if there is one, otherwise on the first selectable
    // day.
    const QDate initial = initialPickerDate(start ? state_->startDate() : state_->endDate(), first);
    const QString title = start ? QStringLiteral("选择开始日期") : QStringLiteral("选择结束日期");
    detach([](QPointer<QWidget> context, QPointer<CronTaskFormState> st, QString title, QDate first, QDate initial,
              bool start) -> QCoro::Task<> {
        const std::optional<QDate> chosen =
            co_await TaskDatePicker::ask(context, title, first, kLastSelectableDay, initial);
        if (!chosen || !st) co_return;
        if (start)
            st->setStartDate(dateText(*chosen));
        else
            st->setEndDate(dateText(*chosen));
    }(QPointer<QWidget>(this), QPointer<CronTaskFormState>(state_), title, first, initial, start));
}

void CronTaskForm::openChannelManager() {
    // Without a channelManager hook the button does nothing.
    if (state_->isSubmitting() || !hooks_.channelManager) return;
    // Its close brings the form's connections up to date with what the user bound there.
    QPointer<CronTaskForm> self(this);
    // The callback may run after the form is gone, so it checks the QPointer before reloading.
    hooks_.channelManager(this, [self] {
        if (self) self->state_->reloadConnections();
    });
}

// ---- reading ----

QStringList CronTaskForm::stockChipLabels() const {
    return shownChips_;
}

QList<QAbstractButton *> CronTaskForm::frequencyButtons() const {
    return frequency_->buttons();
}

QString CronTaskForm::cronLabelText() const {
    return cronLabel_->text();
}

QString CronTaskForm::formErrorText() const {
    // Empty while the error box is hidden, even if the label still holds old text.
    return formErrorBox_->isVisible() ? formError_->text() : QString();
}

void CronTaskForm::resizeEvent(QResizeEvent *) {
    placePanel();
}

void CronTaskForm::placePanel() {
    const QWidget *win = window();
    // Falls back to the form's own height when it has no window.
    const int winH = win ? win->height() : height();
    // Leaves at least 16 px on each side: a 500 px wide layer gives 468 if kWidth is larger.
    const int w = qMin(kWidth, width() - 32);
    // A little slack, so a panel that fits shows no scroll bar.
    const int wanted = header_->sizeHint().height() + content_->sizeHint().height() + footer_->sizeHint().height() + 6;
    // Example: wanted 900 in an 800 px window whose layer is 800 high gives min(900, 760, 800) =
    // 760.
    const int h = std::min({wanted, int(winH * 0.95), height()});
    // The card is centred both ways within the layer.
    card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}
