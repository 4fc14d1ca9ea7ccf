#pragma once

#include "design/widgets/window_overlay.h"

#include <QWidget>
#include <QCoro/QCoroTask>

class QAbstractButton;

// The consent to the user agreement and the privacy policy, asked over the home layout until it
// is given. It cannot be dismissed: agreeing is remembered, refusing quits the application.
class PrivacyConsentDialog : public WindowOverlay {
    Q_OBJECT
public:
    // Shows the dialog over `context`'s window while "privacy_agreed" is not true; completes when it
    // closes (at once when nothing is shown).
    static QCoro::Task<> checkAndShow(QWidget *context);

    explicit PrivacyConsentDialog(QWidget *window);
    QAbstractButton *agreeButton() const { return agree_; }
    QAbstractButton *rejectButton() const { return reject_; }
    QWidget *box() const { return box_; }
    // How refusing ends the application; tests replace it.
    static inline std::function<void()> quitApplication;

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onAgree();
    void onReject();
    void close();

    QWidget *box_;
    QAbstractButton *agree_;
    QAbstractButton *reject_;
};
