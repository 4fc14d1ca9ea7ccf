#pragma once

#include "features/auth/login_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>

class AppButton;
class AppInput;
class AppRouter;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class StyledText;
template <class T>
class AppSegmented;
class CaptchaBox;

// The sign-in screen: user name, password and captcha, or WeChat in an embedded browser, both
// behind the agreement check box. It draws LoginController, which holds all of the sign-in logic,
// and opens the WeChat dialog and the legal pages for it.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    LoginPage(LoginType loginType, AppRouter &router, QWidget *parent = nullptr);
    // Tests: the controller's collaborators (timers, client) may be replaced.
    LoginPage(LoginType loginType, AppRouter &router, LoginDeps deps, QWidget *parent = nullptr);
    ~LoginPage() override;

    LoginController &controller() { return *controller_; }

    // The views, for tests and for the keyboard focus order.
    AppInput *usernameInput() const { return username_; }
    AppInput *passwordInput() const { return password_; }
    AppInput *captchaInput() const { return captcha_; }
    AppButton *loginButton() const { return loginButton_; }
    AppButton *wechatButton() const { return wechatButton_; }
    StyledText *wechatStatusView() const { return wechatStatusView_; }
    QCheckBox *agreementBox() const { return agreeBox_; }
    QCheckBox *autoLoginBox() const { return autoLogin_; }
    // The two document links of the agreement row.
    QWidget *agreementLink() const { return agreementLink_; }
    QWidget *privacyLink() const { return privacyLink_; }
    QWidget *modeSwitch() const;
    QWidget *errorBanner() const { return errorBanner_; }
    QString errorBannerText() const;
    QWidget *messageBar() const { return messageBar_; }
    QWidget *wechatDialog() const { return dialog_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fillDefaultDeps(LoginDeps &deps);
    QWidget *buildWindowStrip();
    QWidget *buildScroll();
    QWidget *buildColumn(QWidget *content);
    void addHeading(QWidget *column, QVBoxLayout *col);
    QWidget *buildCard();
    void buildMessageBar();
    void connectController();
    void start();
    QWidget *buildPasswordForm();
    QWidget *buildWeChatForm();
    QWidget *buildAgreementRow();
    void setReadingTabOrder();
    void sync();
    QCoro::Task<> openWeChatDialog(QUrl authUrl);
    void showMessageBar(const QString &text, std::chrono::milliseconds duration);
    void checkMaximized();

    AppRouter &router_;
    LoginController *controller_;
    bool maximized_ = false;
    int windowListener_ = 0;

    AppSegmented<LoginMode> *switch_ = nullptr;
    QStackedWidget *forms_ = nullptr;
    AppInput *username_ = nullptr, *password_ = nullptr, *captcha_ = nullptr;
    CaptchaBox *captchaBox_ = nullptr;
    QCheckBox *autoLogin_ = nullptr, *agreeBox_ = nullptr;
    QWidget *agreementLink_ = nullptr, *privacyLink_ = nullptr;
    AppButton *loginButton_ = nullptr, *wechatButton_ = nullptr;
    StyledText *wechatStatusView_ = nullptr;
    QWidget *errorBanner_ = nullptr;
    StyledText *errorText_ = nullptr;
    QWidget *messageBar_ = nullptr;
    class QTimer *messageTimer_ = nullptr;
    class StyledButton *maxButton_ = nullptr;
    QPointer<QWidget> dialog_;
    bool firstFramePainted_ = false;
};

// The 100 × 40 captcha box: a spinner while loading, the picture, a refresh icon when the picture
// cannot be decoded, or "点击加载" when there is none.
class CaptchaBox : public QWidget {
    Q_OBJECT
public:
    enum class Shows { spinner, image, refreshIcon, loadText };
    explicit CaptchaBox(QWidget *parent = nullptr);
    void setState(bool loading, const QString &dataUri);
    Shows shows() const { return shows_; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Shows shows_ = Shows::loadText;
    QImage image_;
    qreal angle_ = 0;
    class QVariantAnimation *spin_;
};
