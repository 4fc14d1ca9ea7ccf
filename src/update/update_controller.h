#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class UpdateService;
struct UpdateRelease;

// The one update controller: asks the update service for a decision and tells the user, over the
// window of the asking view.
class UpdateController {
public:
    static UpdateController &instance();
    explicit UpdateController(UpdateService &service);

    // Does nothing once `context` is gone. A new version is offered in the new-version dialog, a
    // forced one goes straight to the progress dialog; any other outcome shows a notice (without
    // waiting for it) unless `quiet`: "当前已是最新版本", or, for a check that failed or was
    // throttled, that it did. Completes when the upgrade has ended. Errors reach the caller.
    QCoro::Task<> checkAndPrompt(QWidget *context, bool force = false, bool quiet = false);

    UpdateService &service() { return service_; }

private:
    QCoro::Task<> performWithProgress(QPointer<QWidget> context, UpdateRelease release, bool forced);
    void showOutcome(QWidget *context, const QString &reason);

    UpdateService &service_;
};
