#pragma once

// The e-mail binding dialog: with no address on the signed-in user, the bind form "绑定邮箱"
// (address, code with its resend countdown, "确认绑定"); with one, the bound view "邮箱管理"
// (the address, what it is good for, "解绑邮箱"). Opened by the channel manager and by the
// settings dialog; both pass onClose (close the dialog) and onBound (after a successful binding,
// called before onClose).

#include "features/notices/bind_dialog.h"
#include "features/notices/email_bind_flow.h"

#include <QPointer>
#include <functional>

class AccentButton;
class AppButton;
class AppInput;
class QAbstractButton;
class QLineEdit;
class QVBoxLayout;
class StyledText;

class EmailBindDialog : public BindDialog {
    Q_OBJECT
public:
    // Built hidden over `window`; open() shows it. onClose is the host's: it should delete the
    // dialog (deleteLater) or hide it for good, since every opening starts afresh.
    EmailBindDialog(QWidget *window, std::function<void()> onClose, std::function<void()> onBound,
                    EmailBindDeps deps = {});

    // Opens a dialog over `context`'s window whose onClose hides and deletes it and then calls
    // `closed` (when given). Returns the dialog (or null without a context).
    static QPointer<EmailBindDialog> openOver(QWidget *context, std::function<void()> onBound,
                                              std::function<void()> closed = {}, EmailBindDeps deps = {});

    EmailBindFlow &flow() const { return *flow_; }

    // The parts, for tests and screenshots.
    QLineEdit *addressField() const;
    QLineEdit *codeField() const;
    AccentButton *codeButton() const { return codeButton_; }
    AppButton *confirmButton() const { return confirm_; }
    QAbstractButton *cancelButton() const;
    AccentButton *unbindButton() const { return unbind_; }
    QString addressErrorText() const;  // empty when none is shown
    QString codeErrorText() const;
    QString boundAddressText() const;

private:
    void buildForm();
    void buildBoundView();
    void addBoundStatus(QVBoxLayout *boundCol);
    void addServiceList(QVBoxLayout *boundCol);
    void buildFooter();
    void connectFlow();
    void sync();

    EmailBindFlow *flow_;
    QWidget *form_;
    QWidget *bound_;
    AppInput *address_;
    StyledText *addressError_;
    AppInput *code_;
    StyledText *codeError_;
    AccentButton *codeButton_;
    StyledText *boundText_;
    AccentButton *unbind_;
    AccentButton *cancel_;
    AppButton *confirm_;
};
