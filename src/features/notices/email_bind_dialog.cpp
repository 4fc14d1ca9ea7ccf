/*
 * Builds the e-mail binding dialog's widgets on a BindDialog and ties them to an EmailBindFlow, a
 * child object whose state drives them. The constructor makes the flow, then the form (address,
 * code field with send-code button, tip), the bound view (status box, service list, unbind button)
 * and the footer, and wires everything last. Edits are forwarded to the flow and clicks start its
 * coroutines detached. sync is the one place that copies the flow's state into the widgets, and it
 * runs on each changed signal. openOver opens a dialog over a context's window, then hides and
 * deletes it when the flow asks to close.
 */
#include "features/notices/email_bind_dialog.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/notification_icons.h"
#include "design/tokens/notification_palette.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_input.h"
#include "design/widgets/styled_text.h"
#include "features/notices/channel_controls.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Wraps a fixed colour function as a ColorToken that ignores the widget it is asked for.
ColorToken emailBindDialogColorOf(QColor (*fixed)()) {
    return [fixed](const QWidget *) { return fixed(); };
}

// A rounded box with a tinted ground and an optional border in one colour family.
class EmailBindDialogTintBox : public QWidget {
public:
    // Fill and border are functions of the theme brightness; a null border draws none, as the
    // service list does.
    EmailBindDialogTintBox(QColor (*fill)(Brightness), QColor (*border)(Brightness), QWidget *parent)
        : QWidget(parent), fill_(fill), border_(border) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Brightness b = AppTheme::brightnessOf(this);
        // A half-pixel inset puts the one-pixel stroke on pixel centres, so it is not clipped at
        // the edges.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, 12, 12);
        p.fillPath(path, fill_(b));
        if (border_) {
            p.setPen(QPen(border_(b), 1));
            p.drawPath(path);
        }
    }

private:
    QColor (*fill_)(Brightness);
    QColor (*border_)(Brightness);
};

// Starts hidden with no text; showError reveals it only when there is a message.
StyledText *fieldError(QWidget *parent) {
    auto *t = new StyledText(QString(), AppFonts::ui(AppFonts::Size::caption), emailBindDialogColorOf(AppColors::red),
                             parent);
    t->setObjectName(QStringLiteral("FieldError"));
    t->hide();
    return t;
}

void showError(StyledText *label, const std::optional<QString> &message) {
    // nullopt clears and hides the label; any value shows it, an empty string included.
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

StyledText *fieldLabel(const QString &text, QWidget *parent) {
    return new StyledText(text, AppFonts::ui(AppInput::kLabelSize, AppFonts::kMedium),
                          tokenOf(AppColors::textSecondary), parent);
}

}  // namespace

EmailBindDialog::EmailBindDialog(QWidget *window, std::function<void()> onClose, std::function<void()> onBound,
                                 EmailBindDeps deps)
    : BindDialog(window, NotificationIcons::glyph(NotificationIcons::kMail), true, QString()) {
    setObjectName(QStringLiteral("EmailBindDialog"));
    // The dialog is built hidden; openOver shows it through open().
    hide();
    // The flow comes first, because the form reads its address and the buttons capture its
    // pointer.
    flow_ = new EmailBindFlow(std::move(onClose), std::move(onBound), std::move(deps), this);
    buildForm();
    buildBoundView();
    buildFooter();
    // Connecting last lets the closing sync find every widget already built.
    connectFlow();
}

void EmailBindDialog::buildForm() {
    form_ = new QWidget(bodyContent());
    auto *form = new QVBoxLayout(form_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(6);
    address_ =
        new AppInput(QStringLiteral("邮箱地址"), QStringLiteral("请输入邮箱地址"), false, nullptr, std::nullopt, form_);
    address_->field()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // This is set before connectFlow wires textChanged to setAddress, so the initial text is not
    // sent back to the flow.
    address_->setText(flow_->address());
    form->addWidget(address_);
    addressError_ = fieldError(form_);
    form->addWidget(addressError_);
    form->addSpacing(10);
    form->addWidget(fieldLabel(QStringLiteral("验证码"), form_));
    auto *codeRow = new QHBoxLayout();
    codeRow->setSpacing(10);
    code_ = new AppInput(QString(), QStringLiteral("请输入 6 位验证码"), false, nullptr, std::nullopt, form_);
    // The field's own label is hidden and a separate fieldLabel stands above the row, so the
    // send-code button sits beside the field alone.
    code_->labelView()->hide();
    code_->layout()->setSpacing(0);
    QLineEdit *codeField = code_->field();
    // Six characters at most, matching the six-digit code.
    codeField->setMaxLength(6);
    codeField->setInputMethodHints(Qt::ImhDigitsOnly);
    // Wide spacing for the typed figures only, not for the hint.
    const auto spaceOut = [codeField](const QString &text) {
        QFont f = codeField->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, text.isEmpty() ? 0 : 4);
        codeField->setFont(f);
    };
    connect(codeField, &QLineEdit::textChanged, codeField, spaceOut);
    codeRow->addWidget(code_, 1);
    codeButton_ = new AccentButton(QStringLiteral("获取验证码"), AccentButton::Look::filled,
                                   emailBindDialogColorOf(AppColors::brandBlue), form_);
    codeButton_->setObjectName(QStringLiteral("EmailCodeButton"));
    // A fixed width keeps the row steady when sync changes the button's text.
    codeButton_->setFixedWidth(120);
    codeButton_->setHeight(46);
    codeRow->addWidget(codeButton_, 0, Qt::AlignVCenter);
    form->addLayout(codeRow);
    codeError_ = fieldError(form_);
    form->addWidget(codeError_);
    form->addSpacing(10);
    auto *tip = new StyledText(QStringLiteral("验证码邮件可能会延迟或进入垃圾邮件箱，如未收到请稍候重试"),
                               AppFonts::ui(AppFonts::Size::caption), tokenOf(AppColors::textTertiary), form_);
    tip->setWrap(true);
    tip->setLineHeight(1.5);
    form->addWidget(tip);
    bodyLayout()->addWidget(form_);
}

void EmailBindDialog::buildBoundView() {
    bound_ = new QWidget(bodyContent());
    auto *boundCol = new QVBoxLayout(bound_);
    boundCol->setContentsMargins(0, 0, 0, 0);
    boundCol->setSpacing(14);
    addBoundStatus(boundCol);
    addServiceList(boundCol);
    unbind_ = new AccentButton(QStringLiteral("解绑邮箱"), AccentButton::Look::outlined,
                               emailBindDialogColorOf(AppColors::red), bound_);
    unbind_->setObjectName(QStringLiteral("EmailUnbindButton"));
    unbind_->setHeight(44);
    // Expanding horizontally with a fixed height, the unbind button spans the bound view.
    unbind_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    boundCol->addWidget(unbind_);
    bodyLayout()->addWidget(bound_);
}

void EmailBindDialog::addBoundStatus(QVBoxLayout *boundCol) {
    // Green status box holding the shield icon, the heading and the bound address that sync fills
    // in.
    auto *status = new EmailBindDialogTintBox(NotificationPalette::greenTint, NotificationPalette::greenBorder, bound_);
    auto *statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(16, 14, 16, 14);
    statusRow->setSpacing(12);
    statusRow->addWidget(new IconView(NotificationIcons::glyph(NotificationIcons::kShield), 26,
                                      emailBindDialogColorOf(AppColors::green), status));
    auto *statusText = new QVBoxLayout();
    statusText->setSpacing(4);
    statusText->addWidget(new StyledText(QStringLiteral("已绑定邮箱"),
                                         AppFonts::ui(AppFonts::Size::body, AppFonts::kSemiBold),
                                         emailBindDialogColorOf(AppColors::green), status));
    boundText_ =
        new StyledText(QString(), AppFonts::number(AppFonts::Size::compact), tokenOf(AppColors::textPrimary), status);
    boundText_->setObjectName(QStringLiteral("BoundAddress"));
    statusText->addWidget(boundText_);
    statusRow->addLayout(statusText, 1);
    boundCol->addWidget(status);
}

void EmailBindDialog::addServiceList(QVBoxLayout *boundCol) {
    auto *services = new EmailBindDialogTintBox(NotificationPalette::blueTint, nullptr, bound_);
    auto *servicesCol = new QVBoxLayout(services);
    servicesCol->setContentsMargins(16, 14, 16, 14);
    servicesCol->setSpacing(8);
    auto *servicesHead = new QHBoxLayout();
    servicesHead->setSpacing(6);
    servicesHead->addWidget(new IconView(NotificationIcons::glyph(NotificationIcons::kInfo), 16,
                                         emailBindDialogColorOf(AppColors::brandBlue), services));
    servicesHead->addWidget(new StyledText(QStringLiteral("绑定邮箱可获得以下服务"),
                                           AppFonts::ui(AppFonts::Size::compact, AppFonts::kSemiBold),
                                           tokenOf(AppColors::textPrimary), services),
                            1);
    servicesCol->addLayout(servicesHead);
    // Three fixed service points, written as UTF-8 literals and converted with fromUtf8.
    for (const char *point :
         {"任务完成/失败时通过邮件通知您", "接收重要系统公告和账户安全提醒", "忘记密码时通过邮箱找回"}) {
        auto *row = new QHBoxLayout();
        row->setSpacing(8);
        row->addSpacing(4);
        row->addWidget(new IconView(NotificationIcons::glyph(NotificationIcons::kDot), 6,
                                    emailBindDialogColorOf(AppColors::brandBlue), services));
        auto *text = new StyledText(QString::fromUtf8(point), AppFonts::ui(AppFonts::Size::compact),
                                    tokenOf(AppColors::textSecondary), services);
        text->setWrap(true);
        row->addWidget(text, 1);
        servicesCol->addLayout(row);
    }
    boundCol->addWidget(services);
}

void EmailBindDialog::buildFooter() {
    // Cancel and confirm share the footer, each with stretch 1, so they split its width.
    cancel_ = new AccentButton(QStringLiteral("取消"), AccentButton::Look::outlined, tokenOf(AppColors::textSecondary),
                               footerLayout()->parentWidget());
    cancel_->setObjectName(QStringLiteral("EmailCancelButton"));
    cancel_->setHeight(44);
    cancel_->setFixedTextSize(14);
    cancel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    footerLayout()->addWidget(cancel_, 1);
    EmailBindFlow *flow = flow_;
    // The press handler captures the flow pointer rather than this; sync replaces it on each
    // change.
    confirm_ = new AppButton(
        QStringLiteral("确认绑定"), [flow] { detach(flow->bind()); }, footerLayout()->parentWidget());
    confirm_->setObjectName(QStringLiteral("EmailConfirmButton"));
    footerLayout()->addWidget(confirm_, 1);
}

void EmailBindDialog::connectFlow() {
    EmailBindFlow *flow = flow_;
    // The flow is each connection's context, so the lambdas that capture its pointer stop with it.
    connect(closeButton(), &QAbstractButton::clicked, flow_, &EmailBindFlow::close);
    connect(cancel_, &QAbstractButton::clicked, flow_, &EmailBindFlow::close);
    connect(codeButton_, &QAbstractButton::clicked, flow_, [flow] { detach(flow->sendCode()); });
    connect(unbind_, &QAbstractButton::clicked, flow_, [flow] { detach(flow->unbind()); });
    connect(address_->field(), &QLineEdit::textChanged, flow_, &EmailBindFlow::setAddress);
    connect(code_->field(), &QLineEdit::textChanged, flow_, &EmailBindFlow::setCode);
    // Pushes the flow's code into the field. QLineEdit::setText emits textChanged, so setCode
    // hears the same value back.
    connect(flow_, &EmailBindFlow::codeReset, this, [this] { code_->setText(flow_->code()); });
    connect(flow_, &EmailBindFlow::changed, this, &EmailBindDialog::sync);
    // One sync up front makes the widgets match the flow before any signal arrives.
    sync();
}

QPointer<EmailBindDialog> EmailBindDialog::openOver(QWidget *context, std::function<void()> onBound,
                                                    std::function<void()> closed, EmailBindDeps deps) {
    // Without a context nothing is opened and a null pointer is returned.
    if (!context) return nullptr;
    // The close callback is made before the dialog exists, so it reaches the dialog through a
    // shared QPointer filled in just after construction. If the dialog is already deleted, only
    // closed runs.
    auto holder = std::make_shared<QPointer<EmailBindDialog>>();
    auto onClose = [holder, closed = std::move(closed)] {
        if (QPointer<EmailBindDialog> d = *holder) {
            d->hide();
            // The dialog is hidden at once and deleted later, since the call comes from the flow,
            // which the dialog owns.
            d->deleteLater();
        }
        if (closed) closed();
    };
    auto *dialog = new EmailBindDialog(context->window(), std::move(onClose), std::move(onBound), std::move(deps));
    *holder = dialog;
    dialog->closeWith(context);  // a dialog of the shell goes with it
    dialog->open();
    return dialog;
}

void EmailBindDialog::sync() {
    const EmailBindFlow &f = *flow_;
    setTitle(f.title());
    // The bound view and the form never show together, and the confirm button belongs only to the
    // form.
    const bool boundView = f.showsBoundView();
    form_->setVisible(!boundView);
    bound_->setVisible(boundView);
    confirm_->setVisible(!boundView);

    // Both fields are locked while a binding request runs.
    address_->field()->setEnabled(!f.isBinding());
    code_->field()->setEnabled(!f.isBinding());
    showError(addressError_, f.addressError());
    showError(codeError_, f.codeError());
    codeButton_->setText(f.codeButtonText());
    codeButton_->setEnabled(f.codeButtonEnabled());
    confirm_->setLabel(f.isBinding() ? QStringLiteral("绑定中...") : QStringLiteral("确认绑定"));
    EmailBindFlow *flow = flow_;
    // While binding, an empty handler replaces the bind call; the bind call comes back when
    // binding ends.
    confirm_->setOnPressed(f.isBinding() ? std::function<void()>() : [flow] { detach(flow->bind()); });

    boundText_->setText(f.boundAddress());
    unbind_->setText(f.isUnbinding() ? QStringLiteral("解绑中...") : QStringLiteral("解绑邮箱"));
    // While unbinding, the button shows its ring and refuses presses. updateGeometry follows
    // because the text and the ring change its width.
    unbind_->setBusy(f.isUnbinding());
    unbind_->setEnabled(!f.isUnbinding());
    unbind_->updateGeometry();
    // relayout runs after every sync, since views and error labels may have appeared or gone.
    relayout();
}

QLineEdit *EmailBindDialog::addressField() const {
    return address_->field();
}

QLineEdit *EmailBindDialog::codeField() const {
    return code_->field();
}

QAbstractButton *EmailBindDialog::cancelButton() const {
    return cancel_;
}

QString EmailBindDialog::addressErrorText() const {
    // Reports text only while the label is visible within the form, so a hidden stale message
    // reads as empty.
    return addressError_->isVisibleTo(form_) ? addressError_->text() : QString();
}

QString EmailBindDialog::codeErrorText() const {
    return codeError_->isVisibleTo(form_) ? codeError_->text() : QString();
}

QString EmailBindDialog::boundAddressText() const {
    return boundText_->text();
}
