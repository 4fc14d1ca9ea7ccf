/*
 * Builds the automation tab and keeps it in step with TasksPageState. The constructor fills
 * missing overlay factories, creates the state and tree model, and lays out the headers, notice
 * strip and a stacked body. tasksChanged rebuilds the list through refreshList, overlaysChanged
 * builds or drops overlay layers through syncOverlays, and notice requests run as detached
 * coroutines. The window width picks which of the two headers, search fields and create buttons
 * are visible. Row actions go straight to state methods, except export, which the page starts
 * itself with a progress callback to the model and, when one is open, the report viewer.
 */
#include "features/tasks/tasks_page.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/widgets/app_button.h"
#include "design/widgets/overlay_dialog.h"
#include "design/widgets/styled_text.h"
#include "features/credit/credit_providers.h"
#include "features/tasks/cron_task_form.h"
#include "features/tasks/task_create_dialogs.h"
#include "features/tasks/task_detail_drawer.h"
#include "features/tasks/task_list_states.h"
#include "features/tasks/task_notice_strip.h"
#include "features/tasks/task_page_layers.h"
#include "features/tasks/task_report_viewer.h"
#include "features/tasks/task_row_style.h"
#include "features/tasks/task_search_field.h"
#include "features/tasks/task_tree_view.h"
#include "features/tasks/template_picker.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

AppButton *makeCreateButton(QWidget *parent, std::function<void()> onPressed) {
    auto *b = new AppButton(QStringLiteral("模版创建任务"), std::move(onPressed), parent);
    b->setObjectName(QStringLiteral("TaskCreateButton"));
    b->setIconGlyph(QString(QChar(TaskGlyphs::kAdd)));
    return b;
}

}  // namespace

TasksPage::TasksPage(TasksPageOptions options, QWidget *parent)
    : TasksTabView(parent), overlays_(std::move(options.overlays)), formDeps_(std::move(options.formDeps)) {
    setObjectName(QStringLiteral("TasksPage"));
    // Runs first so every later use of overlays_ finds a factory; entries passed in the options
    // are kept and only the empty ones take the defaults.
    fillDefaultOverlays();
    state_ = new TasksPageState(std::move(options.deps), this);
    model_ = new TaskTreeModel(this);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 0);
    col->setSpacing(0);
    // Creates the header widgets and search fields that the next lines add and that connectState's
    // lambdas use, so it must come before both.
    buildHeader();
    col->addWidget(wideHeader_);
    col->addWidget(narrowHeader_);
    col->addSpacing(16);
    col->addWidget(searchBar_);
    auto *notice = new TaskNoticeStrip(this);
    col->addWidget(notice);
    col->addSpacing(16);
    col->addWidget(buildBody(), 1);
    connectState();

    // The state is subscribed right away, but its first loads are queued on the event loop with a
    // zero-delay timer, so the constructor returns before they start.
    state_->subscribe();
    if (options.autoStart) QTimer::singleShot(0, state_, &TasksPageState::start);
    updateWidth();
    // Picks the first body (loading, list or empty) from whatever the state holds now.
    refreshList();
}

void TasksPage::fillDefaultOverlays() {
    const TaskOverlayViews defaults = TaskOverlayViews::defaults();
    if (!overlays_.detailDrawer) overlays_.detailDrawer = defaults.detailDrawer;
    if (!overlays_.reportViewer) overlays_.reportViewer = defaults.reportViewer;
    if (!overlays_.exportReport) overlays_.exportReport = defaults.exportReport;
    if (!overlays_.accountCenter) overlays_.accountCenter = defaults.accountCenter;
    if (!overlays_.channelManager) overlays_.channelManager = defaults.channelManager;
}

// The loading view, the task tree with its row actions, and the empty view, in that order.
QWidget *TasksPage::buildBody() {
    // The state pointer is captured by value, and using the state as the connection context drops
    // these connections when the state is destroyed.
    TasksPageState *st = state_;
    body_ = new QStackedWidget(this);
    loading_ = new TaskLoadingView(body_);
    tree_ = new TaskTreeView(model_, body_);
    connect(tree_, &TaskTreeView::detailRequested, st, [st](const TaskItem &t) { st->openDetail(t); });
    connect(tree_, &TaskTreeView::rerunRequested, st, [st](const TaskItem &t) { st->confirmRerun(t); });
    connect(tree_, &TaskTreeView::deleteRequested, st, [st](const TaskItem &t) { st->confirmDelete(t); });
    connect(tree_, &TaskTreeView::reportRequested, st, [st](const TaskItem &t) { st->openReport(t); });
    // A null viewer means the progress of an export started from a row shows only in that row.
    connect(tree_, &TaskTreeView::exportRequested, this, [this](const TaskItem &t) { startExport(t, nullptr); });
    connect(tree_, &TaskTreeView::loadMoreRequested, st, [st] { st->loadMore(); });
    empty_ = new TaskEmptyView(body_);
    connect(empty_, &TaskEmptyView::clearFilterRequested, st, &TasksPageState::clearKeyword);
    body_->addWidget(loading_);
    body_->addWidget(tree_);
    body_->addWidget(empty_);
    return body_;
}

void TasksPage::connectState() {
    connect(state_, &TasksPageState::tasksChanged, this, &TasksPage::refreshList);
    connect(state_, &TasksPageState::overlaysChanged, this, &TasksPage::syncOverlays);
    connect(state_, &TasksPageState::creditDialogRequested, this, &TasksPage::showCreditDialog);
    connect(state_, &TasksPageState::noStocksDialogRequested, this, &TasksPage::showNoStocksDialog);
    connect(state_, &TasksPageState::templatesChanged, this, [this] {
        // Refreshes the template list only while a picker overlay is shown; a null or different
        // widget fails the cast.
        if (auto *picker = qobject_cast<TemplatePicker *>(picker_.widget.data()))
            picker->setTemplates(state_->templates(), state_->isTemplatesLoading());
    });
    connect(state_, &TasksPageState::keywordCleared, this, [this] {
        wideSearch_->setTextSilently(QString());
        narrowSearch_->setTextSilently(QString());
    });
}

void TasksPage::buildHeader() {
    TasksPageState *st = state_;
    // Both fields are set silently before the state hears the keyword, so the field not being
    // typed in mirrors the text without emitting an edit of its own.
    const auto edited = [this, st](const QString &text) {
        // The narrow header and the wide search bar drive one keyword.
        wideSearch_->setTextSilently(text);
        narrowSearch_->setTextSilently(text);
        st->setKeyword(text);
    };
    const auto cleared = [st] { st->clearKeyword(); };

    wideHeader_ = new QWidget(this);
    auto *wide = new QHBoxLayout(wideHeader_);
    wide->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new StyledText(QStringLiteral("自动化"), AppFonts::ui(AppFonts::Size::title, AppFonts::kSemiBold),
                                     tokenOf(&AppColors::textPrimary), wideHeader_));
    titles->addWidget(new StyledText(QStringLiteral("管理所有投研分析任务，查看进度、重跑任务、导出报告"),
                                     AppFonts::ui(AppFonts::Size::compact), tokenOf(&AppColors::textTertiary),
                                     wideHeader_));
    wide->addLayout(titles, 1);
    wideCreate_ = makeCreateButton(wideHeader_, [this] { startCreate(); });
    wide->addWidget(wideCreate_, 0, Qt::AlignVCenter);

    narrowHeader_ = new QWidget(this);
    auto *narrow = new QHBoxLayout(narrowHeader_);
    narrow->setContentsMargins(0, 0, 0, 0);
    narrow->setSpacing(12);
    narrowSearch_ = new TaskSearchField(false, narrowHeader_);
    narrow->addWidget(narrowSearch_, 1);
    narrowCreate_ = makeCreateButton(narrowHeader_, [this] { startCreate(); });
    narrow->addWidget(narrowCreate_);

    searchBar_ = new QWidget(this);
    auto *bar = new QVBoxLayout(searchBar_);
    bar->setContentsMargins(0, 0, 0, 12);
    wideSearch_ = new TaskSearchField(true, searchBar_);
    bar->addWidget(wideSearch_);
    // Both search fields share the same handlers, so typing in either one drives one keyword.
    for (TaskSearchField *search : {narrowSearch_, wideSearch_}) {
        connect(search, &TaskSearchField::edited, st, edited);
        connect(search, &TaskSearchField::clearRequested, st, cleared);
    }
}

QCoro::Task<> TasksPage::refreshIfStale() {
    return state_->refreshIfStale();
}

void TasksPage::startCreate() {
    detach(state_->startCreate());
}

void TasksPage::showCreditDialog(double available) {
    // The page and the amount are parameters instead of captures, so they are copied into the
    // coroutine frame and outlive the temporary lambda. The QPointer is checked after the await
    // because the page may have been destroyed while the dialog was open.
    detach([](QPointer<TasksPage> page, double available) -> QCoro::Task<> {
        const bool recharge =
            co_await TaskNoticeDialog::ask(QPointer<QWidget>(page.data()), TaskNoticeDialog::creditOptions(available));
        if (recharge && page) page->openRechargeModal();
    }(QPointer<TasksPage>(this), available));
}

void TasksPage::showNoStocksDialog() {
    detach([](QPointer<TasksPage> page) -> QCoro::Task<> {
        const bool add =
            co_await TaskNoticeDialog::ask(QPointer<QWidget>(page.data()), TaskNoticeDialog::noStocksOptions());
        if (add && page) Q_EMIT page->watchlistRequested();
    }(QPointer<TasksPage>(this)));
}

void TasksPage::openRechargeModal() {
    // Back on the task page with a fresh balance; the gate does not run again by itself.
    overlays_.accountCenter(this, 0, [] {
        // Runs when the account center is done and fetches the balance and account again; nothing
        // reruns the creation gate.
        detach(CreditStatusNotifier::instance().fetch());
        detach(CreditAccountNotifier::instance().fetch());
    });
}

void TasksPage::updateWidth() {
    const QWidget *w = window();
    // The top-level window's width decides when there is one: a 1200-pixel window is wide, and a
    // 999-pixel one is narrow.
    const bool wide = (w ? w->width() : width()) >= kWideWidth;
    wide_ = wide;
    wideHeader_->setVisible(wide);
    searchBar_->setVisible(wide);
    narrowHeader_->setVisible(!wide);
}

void TasksPage::resizeEvent(QResizeEvent *event) {
    TabPage::resizeEvent(event);
    updateWidth();
    placeOverlays();
}

void TasksPage::showEvent(QShowEvent *event) {
    TabPage::showEvent(event);
    updateWidth();
}

TaskSearchField *TasksPage::searchField() const {
    return wide_ ? wideSearch_ : narrowSearch_;
}
AppButton *TasksPage::createButton() const {
    return wide_ ? wideCreate_ : narrowCreate_;
}

QString TasksPage::bodyMode() const {
    if (body_->currentWidget() == loading_) return QStringLiteral("loading");
    return body_->currentWidget() == tree_ ? QStringLiteral("list") : QStringLiteral("empty");
}

void TasksPage::refreshList() {
    const TasksPageState &s = *state_;
    // While loading, only the loading view shows, and the model keeps its previous rows.
    if (s.isLoading()) {
        body_->setCurrentWidget(loading_);
        return;
    }
    const QList<TreeGroup> groups = s.tree();
    if (groups.isEmpty()) {
        // Clears the model so no stale rows remain, and tells the empty view whether a filter
        // caused the emptiness.
        model_->setContent({}, s.hasFilter(), std::nullopt);
        empty_->setFiltered(s.hasFilter());
        body_->setCurrentWidget(empty_);
        return;
    }
    std::optional<TaskListFooter> footer;
    // Chooses the paging line. When more pages exist, it is a tappable link such as "加载更多（已显示 20
    // 个主任务）" for 20 main tasks. When everything is loaded and there are tasks, it is a plain line
    // with the count. Otherwise there is no footer.
    if (s.hasMore()) {
        footer = TaskListFooter{QStringLiteral("加载更多（已显示 %1 个主任务）").arg(s.mainTaskCount()), true};
    } else if (s.total() > 0 && !s.tasks().isEmpty()) {
        footer = TaskListFooter{QStringLiteral("已加载全部 %1 个主任务").arg(s.mainTaskCount()), false};
    }
    // The filter flag is passed as autoExpand, so groups expand while a keyword is set and
    // collapse again when it is cleared.
    model_->setContent(groups, s.hasFilter(), footer);
    body_->setCurrentWidget(tree_);
}

QWidget *TasksPage::overlay(const QString &name) const {
    // Maps each name to its overlay slot; an unknown name, or a slot with nothing shown, gives
    // null.
    const std::pair<const char *, const Shown *> all[] = {{"detail", &detail_}, {"delete", &delete_},
                                                          {"rerun", &rerun_},   {"picker", &picker_},
                                                          {"form", &form_},     {"report", &report_}};
    for (const auto &[key, shown] : all) {
        if (name == QLatin1String(key)) return shown->widget.data();
    }
    return nullptr;
}

void TasksPage::syncOverlays() {
    TasksPageState *st = state_;
    // Builds, keeps or drops one overlay; a changed task builds it anew.
    const auto sync = [this](Shown &shown, bool wanted, const QString &taskId, const std::function<QWidget *()> &make) {
        if (shown.widget && (!wanted || shown.taskId != taskId)) {
            // Later: the overlay may be the sender of the tap that closed it.
            shown.widget->hide();
            shown.widget->deleteLater();
            shown.widget = nullptr;
        }
        if (wanted && !shown.widget) {
            shown.widget = make();
            shown.taskId = taskId;
            // A new overlay covers the whole page; placeOverlays keeps it that size on resize.
            shown.widget->setGeometry(rect());
            shown.widget->show();
        }
    };
    const auto idOf = [](const std::optional<TaskItem> &t) { return t ? t->taskId : QString(); };

    sync(detail_, st->detailTask().has_value(), idOf(st->detailTask()), [this, st]() -> QWidget * {
        TaskPageLayer *drawer = overlays_.detailDrawer(this, *st->detailTask());
        connect(drawer, &TaskPageLayer::closeRequested, st, &TasksPageState::closeDetail);
        return drawer;
    });
    // The open drawer shows the row as the list has it now.
    if (auto *drawer = qobject_cast<TaskDetailDrawer *>(detail_.widget.data()); drawer && st->detailTask())
        drawer->setTask(*st->detailTask());
    sync(delete_, st->deleteCandidate().has_value(), idOf(st->deleteCandidate()), [this, st] {
        auto *confirm = new TaskConfirmLayer(this, TaskConfirmLayer::deleteOptions(*st->deleteCandidate()));
        connect(confirm, &TaskConfirmLayer::cancelled, st, &TasksPageState::cancelDelete);
        connect(confirm, &TaskConfirmLayer::confirmed, st, &TasksPageState::acceptDelete);
        return confirm;
    });
    sync(rerun_, st->rerunCandidate().has_value(), idOf(st->rerunCandidate()), [this, st] {
        auto *confirm = new TaskConfirmLayer(this, TaskConfirmLayer::rerunOptions(*st->rerunCandidate()));
        connect(confirm, &TaskConfirmLayer::cancelled, st, &TasksPageState::cancelRerun);
        connect(confirm, &TaskConfirmLayer::confirmed, st, &TasksPageState::acceptRerun);
        return confirm;
    });
    sync(picker_, st->isPickerOpen(), QString(), [this, st]() -> QWidget * {
        auto *picker = new TemplatePicker(this);
        connect(picker, &TemplatePicker::chosen, st, &TasksPageState::chooseTemplate);
        connect(picker, &TaskPageLayer::closeRequested, st, &TasksPageState::closePicker);
        picker->setTemplates(st->templates(), st->isTemplatesLoading());
        return picker;
    });
    // The form stays while its success clears the chosen template; it goes with its close.
    sync(form_, st->isFormOpen() && (form_.widget || st->chosenTemplate()), QString(), [this, st]() -> QWidget * {
        CronTaskFormHooks hooks;
        hooks.channelManager = overlays_.channelManager;
        auto *form = new CronTaskForm(this, *st->chosenTemplate(), hooks, formDeps_);
        connect(form, &TaskPageLayer::closeRequested, st, &TasksPageState::closeForm);
        connect(form, &CronTaskForm::created, st, &TasksPageState::onTaskCreated);
        return form;
    });
    sync(report_, st->reportTask().has_value(), idOf(st->reportTask()), [this, st] {
        // The export callback is created before the factory returns the viewer, so it reads the
        // viewer through this shared pointer, filled right after; the QPointer goes null once the
        // viewer is destroyed.
        auto viewer = std::make_shared<QPointer<QWidget>>();
        QWidget *shown = overlays_.reportViewer(
            this, *st->reportTask(), [st] { st->closeReport(); },
            [this, viewer](const TaskItem &t) { startExport(t, viewer->data()); });
        *viewer = shown;
        return shown;
    });
    // Later overlays lie above earlier ones.
    for (Shown *s : {&detail_, &delete_, &rerun_, &picker_, &form_, &report_}) {
        if (s->widget) s->widget->raise();
    }
}

// Both roads to an export: its progress shows in the task's row, and, when the report viewer
// started it, beside the viewer's "下载" too; an export from the viewer ends when the viewer closes.
void TasksPage::startExport(const TaskItem &task, QWidget *viewer) {
    // One counter shared by every page gives each export a fresh id starting at 1, so the model
    // can tell overlapping exports of one task apart.
    static quint64 lastExportId = 0;
    ReportExportWatch watch;
    watch.stopWith = viewer;
    // Both targets are held as QPointers and skipped once destroyed; a viewer that is not a
    // TaskReportViewer gets no progress, and only the row shows it.
    watch.progress = [model = QPointer(model_), v = QPointer(qobject_cast<TaskReportViewer *>(viewer)),
                      taskId = task.taskId, exportId = ++lastExportId](std::optional<int> percent) {
        if (model) model->setExportPercent(taskId, exportId, percent);
        if (v) v->showExportProgress(percent);
    };
    detach(overlays_.exportReport(QPointer<QWidget>(this), task, std::move(watch)));
}

void TasksPage::placeOverlays() {
    for (Shown *s : {&detail_, &delete_, &rerun_, &picker_, &form_, &report_}) {
        // Keeps each shown overlay covering the whole page after a resize.
        if (s->widget) s->widget->setGeometry(rect());
    }
}
