#include "update/update_controller.h"

#include "update/update_dialog.h"
#include "update/update_notice.h"
#include "update/update_progress_dialog.h"
#include "update/update_service.h"

UpdateController &UpdateController::instance() {
    static UpdateController controller(UpdateService::instance());
    return controller;
}

UpdateController::UpdateController(UpdateService &service) : service_(service) {}

QCoro::Task<> UpdateController::checkAndPrompt(QWidget *context, bool force, bool quiet) {
    QPointer<QWidget> ctx(context);
    if (!ctx) co_return;
    const UpdateDecision decision = co_await service_.checkForUpdate(force);
    if (!ctx) co_return;
    if (decision.hasUpdate && decision.release) {
        if (!decision.force) {
            const bool upgrade = co_await showUpdateDialog(ctx, *decision.release);
            if (!upgrade || !ctx) co_return;
        }
        co_await performWithProgress(ctx, *decision.release, decision.force);
        co_return;
    }
    if (!quiet) showOutcome(ctx, decision.reason);
}

QCoro::Task<> UpdateController::performWithProgress(QPointer<QWidget> context, UpdateRelease release, bool forced) {
    if (!context) co_return;
    // A forced upgrade leaves nothing to go back to; one the user chose may be closed after a failure.
    // Either stays when the view that asked goes (a sign-out, a rebuilt frame): the upgrade runs on.
    showUpdateProgressDialog(context, service_, !forced);
    co_await service_.upgrade(std::move(release));
}

void UpdateController::showOutcome(QWidget *context, const QString &reason) {
    auto *notice = new UpdateNoticeDialog(context->window(), UpdateNoticeDialog::kindFor(reason));
    notice->closeWith(context);
}
