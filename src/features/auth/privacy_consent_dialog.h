#pragma once

#include "design/widgets/overlay_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class LegalPage;
class QAbstractButton;
class QVBoxLayout;

// The consent to the user agreement and the privacy policy, asked over the home layout until it
// is given. It cannot be dismissed: agreeing is remembered, refusing quits the application.
class PrivacyConsentDialog : public OverlayDialog {
    Q_OBJECT
public:
    // Shows the dialog over `context`'s window while "privacy_agreed" is not true; completes when it
    // closes (at once when nothing is shown).
    static QCoro::Task<> checkAndShow(QWidget *context);

    explicit PrivacyConsentDialog(QWidget *window);
    QAbstractButton *agreeButton() const { return agree_; }
    QAbstractButton *rejectButton() const { return reject_; }
    QAbstractButton *agreementLink() const { return agreementLink_; }
    QAbstractButton *privacyLink() const { return privacyLink_; }
    // The document opened from the dialog, shown above it; null when none is open.
    LegalPage *document() const;
    // How refusing ends the application; tests replace it.
    static inline std::function<void()> quitApplication;

Q_SIGNALS:
    void closed();

protected:
    void changeEvent(QEvent *event) override;
    // The home layout went (a 401, a logout): the dialog goes with it, unanswered.
    void dismiss() override { close(); }

private:
    void addTitle(QVBoxLayout *col);
    QWidget *buildBody();
    QWidget *buildSummary(QWidget *body);
    void addButtons(QVBoxLayout *col);
    void onAgree();
    void onReject();
    void close();
    void openDocument(LegalPage *(*make)(std::function<void()>));

    QAbstractButton *agree_;
    QAbstractButton *reject_ = nullptr;
    QAbstractButton *agreementLink_;
    QAbstractButton *privacyLink_;
    QPointer<OverlayDialog> documentLayer_;
};
