/*
 * Lays out the three password fields, the message line and the two buttons on a ModalCard, and
 * hands each submission to a PasswordChangeForm. The form's changed signal drives sync, which
 * mirrors the form's busy state and message into the widgets. Its succeeded signal closes the
 * card, and every close clears the three fields.
 */
#include "features/settings/change_password_dialog.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/widgets/app_input.h"
#include "design/widgets/styled_text.h"
#include "features/notices/channel_controls.h"
#include "utils/async.h"

#include <QLineEdit>
#include <QVBoxLayout>

ChangePasswordDialog::ChangePasswordDialog(QWidget *window, DioClient *client)
    : ModalCard(window, QStringLiteral("修改密码"), kFieldWidth) {
    setObjectName(QStringLiteral("ChangePasswordDialog"));
    form_ = new PasswordChangeForm(client, this);
    const QString hints[3] = {QStringLiteral("当前密码"), QStringLiteral("新密码（至少6位）"),
                              QStringLiteral("确认新密码")};
    // Labels above the fields: a filled field has lost its hint, its label still says what it is.
    const QString labels[3] = {QStringLiteral("当前密码"), QStringLiteral("新密码"), QStringLiteral("确认新密码")};
    for (int i = 0; i < 3; ++i) {
        // eyes_ keeps each field's trailing widget as a button; the cast yields null if that
        // widget is not one.
        fields_[i] = AppInput::password(labels[i], hints[i], card());
        eyes_[i] = qobject_cast<QAbstractButton *>(fields_[i]->trailing());
        fields_[i]->setFixedWidth(kFieldWidth);
        bodyLayout()->addWidget(fields_[i]);
    }
    message_ = new StyledText(QString(), AppFonts::ui(AppFonts::Size::caption), fixedColor(AppColors::red()), card());
    message_->setObjectName(QStringLiteral("PasswordFormMessage"));
    message_->setWrap(true);
    message_->hide();
    bodyLayout()->addWidget(message_);
    cancel_ =
        new AccentButton(QStringLiteral("取消"), AccentButton::Look::text, tokenOf(AppColors::textSecondary), card());
    confirm_ = new AccentButton(QStringLiteral("确认修改"), AccentButton::Look::filled,
                                fixedColor(AppColors::brandBlue()), card());
    confirm_->setMinimumWidth(96);
    buttonsLayout()->addWidget(cancel_);
    buttonsLayout()->addWidget(confirm_);
    connect(cancel_, &QAbstractButton::clicked, this, &ModalCard::close);
    connect(confirm_, &QAbstractButton::clicked, this, &ChangePasswordDialog::submit);
    // Return in the confirmation field submits like the button; the form ignores a submission
    // while it is busy.
    connect(fields_[2]->field(), &QLineEdit::returnPressed, this, &ChangePasswordDialog::submit);
    connect(form_, &PasswordChangeForm::changed, this, &ChangePasswordDialog::sync);
    connect(form_, &PasswordChangeForm::succeeded, this, &ModalCard::close);
    // The typed passwords go with the dialog.
    connect(this, &ModalCard::closed, this, [this] {
        for (AppInput *f : fields_) f->field()->clear();
    });
}

QLineEdit *ChangePasswordDialog::currentField() const {
    return fields_[0]->field();
}
QLineEdit *ChangePasswordDialog::newField() const {
    return fields_[1]->field();
}
QLineEdit *ChangePasswordDialog::confirmField() const {
    return fields_[2]->field();
}
QAbstractButton *ChangePasswordDialog::eyeButton(int field) const {
    // Any index other than 0, 1 or 2 yields null rather than reading past the array.
    return field >= 0 && field < 3 ? eyes_[field] : nullptr;
}

QString ChangePasswordDialog::messageText() const {
    // isVisibleTo(this) asks whether the message would show were the dialog shown, so the text
    // reads correctly even while the dialog itself is hidden.
    return message_->isVisibleTo(this) ? message_->text() : QString();
}

void ChangePasswordDialog::submit() {
    // The texts go to the form exactly as typed; detach runs the check and the request without
    // blocking the tap.
    detach(form_->submit(fields_[0]->text(), fields_[1]->text(), fields_[2]->text()));
}

void ChangePasswordDialog::sync() {
    const bool busy = form_->isBusy();
    // While busy the label is emptied so only the busy indicator shows, and the button is disabled
    // against a second tap.
    confirm_->setText(busy ? QString() : QStringLiteral("确认修改"));
    confirm_->setBusy(busy);
    confirm_->setEnabled(!busy);
    const std::optional<QString> &message = form_->message();
    message_->setText(message.value_or(QString()));
    message_->setVisible(message.has_value());
    // Showing or hiding the message changes the card's height, hence the relayout.
    relayout();
}
