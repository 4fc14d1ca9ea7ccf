/*
 * Holds the root view in a margin-less layout, and on the first show while the start-up check is
 * enabled, starts a single-shot timer one event-loop turn later. Its timeout runs runCheck once,
 * detached, with this widget as context. armed_ and checked_ let each step happen at most once per
 * instance, and errors from the check are logged rather than thrown.
 */
#include "update/update_bootstrap.h"

#include "update/update_controller.h"
#include "utils/async.h"
#include "utils/logger.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

UpdateBootstrap::UpdateBootstrap(QWidget *child, QWidget *parent)
    : QWidget(parent), child_(child), timer_(new QTimer(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    timer_->setSingleShot(true);
    timer_->setInterval(kDelayMs);
    connect(timer_, &QTimer::timeout, this, &UpdateBootstrap::check);
    // The default check is unforced and quiet, so a check that finds no update shows nothing.
    runCheck = [](QWidget *context) { return UpdateController::instance().checkAndPrompt(context, false, true); };
}

void UpdateBootstrap::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A show while startupCheckEnabled is false leaves armed_ unset, so a later show can still arm
    // the timer once the check is turned on.
    if (armed_ || !startupCheckEnabled) return;
    armed_ = true;
    // After the first frame; once per process, as this wrapper lives as long as the root view.
    QTimer::singleShot(0, timer_, qOverload<>(&QTimer::start));
}

void UpdateBootstrap::check() {
    // Guards against a second timeout, such as a test starting the timer again.
    if (checked_) return;
    checked_ = true;
    // The coroutine gets a QPointer and a copy of runCheck, so replacing runCheck afterwards does
    // not change a check already started, and a widget destroyed before it runs ends it at once.
    detach([](QPointer<UpdateBootstrap> self, std::function<QCoro::Task<>(QWidget *)> run) -> QCoro::Task<> {
        if (!self) co_return;
        try {
            co_await run(self);
        } catch (const std::exception &e) {
            Logger::e(QStringLiteral("Update"), QStringLiteral("startup update check error"), errorText(e));
        }
    }(QPointer<UpdateBootstrap>(this), runCheck));
}
