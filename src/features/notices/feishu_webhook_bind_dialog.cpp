/*
 * Implements the Feishu webhook binding dialog: a URL input, an error line, a help box with
 * instructions, and a cancel/bind footer. The URL is posted through ChannelApi. sync() mirrors
 * binding_ into the widgets: while a request runs it disables the field, relabels the button and
 * removes its handler. handleBind validates the URL, awaits the connect call, and drops the answer
 * if the signed-in user changed. On success it toasts, calls onBound and closes through the host's
 * onClose. openOver supplies an onClose that hides and deletes the dialog and then calls `closed`.
 */
#include "features/notices/feishu_webhook_bind_dialog.h"

#include "data/api/channel_api.h"
#include "data/network/api_error.h"
#include "data/providers/user_notifier.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/notification_icons.h"
#include "design/tokens/notification_palette.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_input.h"
#include "design/widgets/styled_text.h"
#include "design/widgets/toast.h"
#include "features/notices/channel_controls.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Wraps a colour getter as a ColorToken that ignores the widget it is given.
ColorToken feishuWebhookBindDialogColorOf(QColor (*fixed)()) {
    return [fixed](const QWidget *) { return fixed(); };
}

// Background of the help area. It paints a rounded rectangle (radius 12) filled with the blue tint
// for this widget's brightness, and the child layout draws on top of it.
class HelpBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(path, NotificationPalette::blueTint(AppTheme::brightnessOf(this)));
    }
};

}  // namespace

namespace feishuwebhook {

std::optional<QString> validate(const QString &text) {
    // The text is trimmed and the prefix test is case-sensitive. So leading spaces pass, but a
    // prefix in different letter case is rejected with the prefix message.
    const QString v = text.trimmed();
    if (v.isEmpty()) return QStringLiteral("请输入飞书 Webhook 地址");
    if (!v.startsWith(kPrefix, Qt::CaseSensitive)) return QStringLiteral("Webhook 地址必须以 %1 开头").arg(kPrefix);
    return std::nullopt;
}

}  // namespace feishuwebhook

FeishuWebhookBindDialog::FeishuWebhookBindDialog(QWidget *window, std::function<void()> onClose,
                                                 std::function<void()> onBound, DioClient *client)
    : BindDialog(window, QStringLiteral("💼"), false, QStringLiteral("绑定飞书群机器人")),
      onClose_(std::move(onClose)),
      onBound_(std::move(onBound)),
      client_(client ? *client : DioClient::instance()) {
    setObjectName(QStringLiteral("FeishuWebhookBindDialog"));
    // The dialog is built hidden; open() in openOver is what shows it.
    hide();
    url_ = new AppInput(QStringLiteral("飞书群机器人 Webhook 地址"), QStringLiteral("输入飞书 webhook地址"), false,
                        nullptr, std::nullopt, bodyContent());
    url_->field()->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    bodyLayout()->addWidget(url_);
    error_ = new StyledText(QString(), AppFonts::ui(AppFonts::Size::caption),
                            feishuWebhookBindDialogColorOf(AppColors::red), bodyContent());
    error_->setWrap(true);
    error_->hide();
    bodyLayout()->addWidget(error_);
    bodyLayout()->addSpacing(8);

    auto *help = new HelpBox(bodyContent());
    auto *helpRow = new QHBoxLayout(help);
    helpRow->setContentsMargins(14, 12, 14, 12);
    helpRow->setSpacing(10);
    helpRow->addWidget(new IconView(NotificationIcons::glyph(NotificationIcons::kLightBulb), 18,
                                    feishuWebhookBindDialogColorOf(AppColors::brandBlue), help),
                       0, Qt::AlignTop);
    auto *helpCol = new QVBoxLayout();
    helpCol->setSpacing(6);
    helpCol->addWidget(new StyledText(QStringLiteral("如何获取 Webhook 地址"),
                                      AppFonts::ui(AppFonts::Size::compact, AppFonts::kSemiBold),
                                      tokenOf(AppColors::textPrimary), help));
    auto *helpText = new StyledText(
        QStringLiteral("在飞书群 → 设置 → 群机器人 → 添加「自定义机器人」，复制其 Webhook 地址填入。\n"
                       "绑定时会自动发送一条测试消息，成功后即可把对话任务与自动化定时任务的结果或报告推送到该群。"),
        AppFonts::ui(AppFonts::Size::caption), tokenOf(AppColors::textSecondary), help);
    helpText->setWrap(true);
    helpText->setLineHeight(1.6);
    helpCol->addWidget(helpText);
    helpRow->addLayout(helpCol, 1);
    bodyLayout()->addWidget(help);

    cancel_ = new AccentButton(QStringLiteral("取消"), AccentButton::Look::outlined, tokenOf(AppColors::textSecondary),
                               footerLayout()->parentWidget());
    cancel_->setObjectName(QStringLiteral("FeishuCancelButton"));
    cancel_->setHeight(44);
    cancel_->setFixedTextSize(AppFonts::Size::body);
    cancel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    footerLayout()->addWidget(cancel_, 1);
    bind_ = new AppButton(QStringLiteral("立即绑定"), {}, footerLayout()->parentWidget());
    bind_->setObjectName(QStringLiteral("FeishuBindButton"));
    footerLayout()->addWidget(bind_, 1);

    // The close button and the cancel button both go through close(), which hands closing to the
    // host's onClose.
    connect(closeButton(), &QAbstractButton::clicked, this, &FeishuWebhookBindDialog::close);
    connect(cancel_, &QAbstractButton::clicked, this, &FeishuWebhookBindDialog::close);
    // The first sync sets the initial button label and installs the bind handler.
    sync();
}

QPointer<FeishuWebhookBindDialog> FeishuWebhookBindDialog::openOver(QWidget *context, std::function<void()> onBound,
                                                                    std::function<void()> closed) {
    if (!context) return nullptr;
    // The holder is shared and filled after construction, because onClose must reach the
    // constructor before the dialog exists. As a QPointer it reads null once the dialog is
    // deleted, so a later close only calls `closed`.
    auto holder = std::make_shared<QPointer<FeishuWebhookBindDialog>>();
    auto onClose = [holder, closed = std::move(closed)] {
        if (QPointer<FeishuWebhookBindDialog> d = *holder) {
            d->hide();
            d->deleteLater();
        }
        if (closed) closed();
    };
    auto *dialog = new FeishuWebhookBindDialog(context->window(), std::move(onClose), std::move(onBound));
    *holder = dialog;
    dialog->closeWith(context);  // a dialog of the shell goes with it
    dialog->open();
    return dialog;
}

void FeishuWebhookBindDialog::close() {
    const auto onClose = onClose_;  // the host may delete this dialog
    if (onClose) onClose();
}

void FeishuWebhookBindDialog::sync() {
    url_->field()->setEnabled(!binding_);
    bind_->setLabel(binding_ ? QStringLiteral("绑定中...") : QStringLiteral("立即绑定"));
    // While binding, the handler is cleared so presses do nothing. Otherwise the handler holds a
    // QPointer, so a press after deletion is ignored, and the coroutine is started detached.
    bind_->setOnPressed(binding_ ? std::function<void()>() : [self = QPointer<FeishuWebhookBindDialog>(this)] {
        if (self) detach(self->handleBind());
    });
    relayout();
}

QCoro::Task<> FeishuWebhookBindDialog::handleBind() {
    // Validation runs on every press, before the binding_ check, so the error line is refreshed
    // even if a press arrives while binding.
    const auto rejected = feishuwebhook::validate(url_->text());
    error_->setText(rejected.value_or(QString()));
    error_->setVisible(rejected.has_value());
    relayout();
    if (rejected || binding_) co_return;
    binding_ = true;
    sync();

    CoroGuard guard(this);
    ChannelApi api(client_);
    const auto onBound = onBound_;
    UserNotifier &users = UserNotifier::instance();
    // The signed-in id is captured before awaiting, so the answer can be matched to the user who
    // bound.
    const std::optional<QString> askedFor = users.signedInId();
    std::optional<QString> failure;
    try {
        // The URL is read from the field when the request is sent. sync() has disabled the field
        // by then, so it cannot change mid-request.
        co_await api.feishuWebhookConnect(url_->text().trimmed());
    } catch (const std::exception &e) {
        failure = userFacingError(e);
    }
    // The answer is for the user who bound: after a sign-out, or with someone else signed in, it
    // says nothing.
    if (users.signedInId() != askedFor) {
        Logger::i(QStringLiteral("FeishuWebhookBindDialog"), QStringLiteral("handleBind: 用户已变化，丢弃结果"));
        guard.check();
        binding_ = false;
        sync();
        co_return;
    }
    if (!failure) {
        ToastNotifier::instance().show(QStringLiteral("飞书绑定成功，测试消息已发送 ✅"), ToastType::success);
        if (onBound) onBound();
        if (guard.stands()) close();
    } else if (guard.stands()) {
        ToastNotifier::instance().show(QStringLiteral("飞书绑定失败：") + *failure, ToastType::error);
    }
    guard.check();
    binding_ = false;
    sync();
}

QLineEdit *FeishuWebhookBindDialog::urlField() const {
    return url_->field();
}

QAbstractButton *FeishuWebhookBindDialog::cancelButton() const {
    return cancel_;
}

QString FeishuWebhookBindDialog::errorText() const {
    // isVisibleTo(bodyContent()) means a shown message is reported even while the dialog itself is
    // hidden.
    return error_->isVisibleTo(bodyContent()) ? error_->text() : QString();
}
