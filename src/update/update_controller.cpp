#include "update/update_controller.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/styled_text.h"
#include "update/update_service.h"
#include "utils/logger.h"

#include <QPointer>
#include <QVBoxLayout>

UpdateController &UpdateController::instance() {
    static UpdateController controller(UpdateService::instance());
    return controller;
}

UpdateController::UpdateController(UpdateService &service) : service_(service) {}

QWidget *UpdateController::showMessage(QWidget *context, const QString &title, const QString &text) {
    QWidget *window = context->window();
    auto *body = new QWidget();
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(20, 8, 20, 8);
    auto *label = new StyledText(text, AppFonts::ui(14), tokenOf(AppColors::textPrimary), body);
    label->setWrap(true);
    col->addWidget(label);
    auto holder = std::make_shared<QPointer<BaseDialog>>();
    auto *dialog = new BaseDialog(BaseDialog::Options{.title = title,
                                                      .iconGlyph = AppIcons::named(AppIcons::kInfo),
                                                      .onClose =
                                                          [holder] {
                                                              if (*holder) (*holder)->deleteLater();
                                                          },
                                                      .body = body,
                                                      .width = 400,
                                                      .height = 240,
                                                      .footerText = QStringLiteral("确定")},
                                  window);
    *holder = dialog;
    dialog->setGeometry(window->rect());
    dialog->show();
    dialog->raise();
    return dialog;
}

QCoro::Task<> UpdateController::checkAndPrompt(QWidget *context, bool force) {
    QPointer<QWidget> ctx(context);
    if (!ctx) co_return;
    UpdateDecision decision;
    try {
        decision = co_await service_.checkForUpdate(force);
    } catch (const std::exception &e) {
        Logger::e(QStringLiteral("Update"), QStringLiteral("checkAndPrompt failed"), QString::fromUtf8(e.what()));
        decision = UpdateDecision::none(QStringLiteral("check failed"));
    }
    if (!ctx) co_return;
    if (decision.hasUpdate && decision.release) {
        showMessage(ctx, QStringLiteral("发现新版本"), QStringLiteral("发现新版本 v%1").arg(decision.release->version));
        co_return;
    }
    showMessage(ctx, QStringLiteral("检查更新"), QStringLiteral("当前已是最新版本"));
}
