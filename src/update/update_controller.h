#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class UpdateService;

// The one update controller: asks the update service for a decision and tells the user.
class UpdateController {
public:
    static UpdateController &instance();
    explicit UpdateController(UpdateService &service);

    // Does nothing once `context` is gone. Any outcome but an available update shows
    // "当前已是最新版本" (without waiting for that dialog).
    QCoro::Task<> checkAndPrompt(QWidget *context, bool force = false);

    // Shows a small message box over `context`'s window with one "确定" button.
    static QWidget *showMessage(QWidget *context, const QString &title, const QString &text);

private:
    UpdateService &service_;
};
