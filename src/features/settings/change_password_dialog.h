#pragma once

// "修改密码": the current password, the new one and its confirmation, each hidden until its eye
// button shows it, a message line for a refused input, and "取消" / "确认修改" (a spinner while
// the change runs). Closes on a tap outside it, with "取消", and after a successful change.

#include "design/widgets/modal_card.h"
#include "features/settings/password_change_form.h"

class AccentButton;
class AppInput;
class QAbstractButton;
class QLineEdit;
class StyledText;

class ChangePasswordDialog : public ModalCard {
    Q_OBJECT
public:
    ChangePasswordDialog(QWidget *window, DioClient *client = nullptr);

    PasswordChangeForm &form() const { return *form_; }
    QLineEdit *currentField() const;
    QLineEdit *newField() const;
    QLineEdit *confirmField() const;
    QAbstractButton *eyeButton(int field) const;  // 0 current, 1 new, 2 confirm
    AccentButton *confirmButton() const { return confirm_; }
    AccentButton *cancelButton() const { return cancel_; }
    QString messageText() const;  // empty when none is shown

    void submit();

    static constexpr int kFieldWidth = 360;

private:
    void sync();

    PasswordChangeForm *form_;
    AppInput *fields_[3];
    QAbstractButton *eyes_[3];
    StyledText *message_;
    AccentButton *cancel_;
    AccentButton *confirm_;
};
