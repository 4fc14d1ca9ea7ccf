/*
 * A modal card for changing the password: three hidden-text inputs, each with an eye toggle, a red
 * message line under them, and cancel and confirm buttons. The confirm button, or Return in the
 * third field, passes the three texts to PasswordChangeForm. The form's changed signal drives
 * sync, which shows the busy state and the form's message, and its succeeded signal closes the
 * card. Every close, whether from cancel or success, clears all three fields.
 */
#include "features/home/pages/change_password_dialog.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/settings_icons.h"
#include "design/widgets/app_input.h"
#include "design/widgets/styled_text.h"
#include "features/home/widgets/channel_controls.h"
#include "utils/async.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The eye at the end of a field: crossed out while the text is hidden, open while it shows.
class EyeButton : public QAbstractButton {
public:
    // Checkable, so the checked state is whether the text shows. NoFocus keeps a click on the eye
    // from pulling focus out of the line edit beside it.
    explicit EyeButton(QWidget *parent) : QAbstractButton(parent) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(22, 22);
        setToolTip(QStringLiteral("显示/隐藏密码"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(AppFonts::icons(18));
        p.setPen(AppColors::textTertiary(this));
        // Checked draws the open eye and unchecked the crossed-out one, so the glyph always
        // follows the toggle state.
        const char16_t glyph = isChecked() ? SettingsIcons::kVisibility : SettingsIcons::kVisibilityOff;
        p.drawText(rect(), Qt::AlignCenter, SettingsIcons::glyph(glyph));
    }
};

}  // namespace

ChangePasswordDialog::ChangePasswordDialog(QWidget *window, DioClient *client)
    : ModalCard(window, QStringLiteral("修改密码"), kFieldWidth) {
    setObjectName(QStringLiteral("ChangePasswordDialog"));
    form_ = new PasswordChangeForm(client, this);
    const QString hints[3] = {QStringLiteral("当前密码"), QStringLiteral("新密码（至少6位）"),
                              QStringLiteral("确认新密码")};
    for (int i = 0; i < 3; ++i) {
        // Created without a parent and handed to AppInput together with its field, so it is placed
        // at the end of that field.
        auto *eye = new EyeButton(nullptr);
        eyes_[i] = eye;
        fields_[i] = new AppInput(QString(), hints[i], true, eye, std::nullopt, card());
        fields_[i]->labelView()->hide();
        fields_[i]->setFixedWidth(kFieldWidth);
        fields_[i]->field()->setContextMenuPolicy(Qt::NoContextMenu);
        AppInput *field = fields_[i];
        // toggled(true) means the text shows, so obscure is the negation. The field is the
        // connection's context, so the connection ends when that field is destroyed.
        connect(eye, &QAbstractButton::toggled, field, [field](bool shown) { field->setObscure(!shown); });
        bodyLayout()->addWidget(field);
    }
    message_ = new StyledText(QString(), AppFonts::ui(12), fixedColor(AppColors::red()), card());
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
    // Only the confirm field submits on Return. Return in the first two fields does nothing here.
    connect(fields_[2]->field(), &QLineEdit::returnPressed, this, &ChangePasswordDialog::submit);
    connect(form_, &PasswordChangeForm::changed, this, &ChangePasswordDialog::sync);
    // The closed handler below then wipes the fields, so a successful change leaves no typed text
    // behind.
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
// 0 is the current password, 1 the new one and 2 the confirmation. Any other index gives nullptr
// instead of reading past the array.
QAbstractButton *ChangePasswordDialog::eyeButton(int field) const {
    return field >= 0 && field < 3 ? eyes_[field] : nullptr;
}

QString ChangePasswordDialog::messageText() const {
    // Visibility is checked relative to the dialog, so this works before the dialog itself is
    // shown, and a hidden message reads as empty even if text is still set.
    return message_->isVisibleTo(this) ? message_->text() : QString();
}

void ChangePasswordDialog::submit() {
    // The submit task is handed to detach and not awaited. Its outcome reaches the dialog only
    // through the changed and succeeded signals connected in the constructor.
    detach(form_->submit(fields_[0]->text(), fields_[1]->text(), fields_[2]->text()));
}

void ChangePasswordDialog::sync() {
    const bool busy = form_->isBusy();
    // While busy the label is emptied and the button is disabled, so a second click cannot submit
    // again before the first ends.
    confirm_->setText(busy ? QString() : QStringLiteral("确认修改"));
    confirm_->setBusy(busy);
    confirm_->setEnabled(!busy);
    const std::optional<QString> &message = form_->message();
    message_->setText(message.value_or(QString()));
    // No message hides the line. relayout runs after this because showing or hiding that line
    // changes the card's height.
    message_->setVisible(message.has_value());
    relayout();
}
