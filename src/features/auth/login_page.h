#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>

class AppButton;
class AppInput;
class AppRouter;
class AuthApi;
class QCheckBox;
class QLabel;
class QStackedWidget;
class StyledText;
struct LoginResult;
template <class T>
class AppSegmented;
class CaptchaBox;


enum class LoginMode { password, wechat };

// The sign-in screen: user name, password and captcha, or WeChat in an embedded browser, both
// behind the agreement check box. On success it stores what the next start needs, sets the user
// and replaces the route stack with the home layout.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    static inline std::chrono::milliseconds captchaRetryDelay{2000};
    static inline std::chrono::milliseconds navigateDelay{500};
    static inline std::chrono::milliseconds messageBarTime{1000};

    LoginPage(int loginType, AppRouter &router, QWidget *parent = nullptr);
    ~LoginPage() override;

    int loginType() const { return loginType_; }
    LoginMode mode() const { return mode_; }
    std::optional<QString> error() const { return error_; }
    std::optional<QString> wechatStatus() const { return wechatStatus_; }
    bool agreed() const { return agreed_; }
    QString captchaId() const { return captchaId_; }
    bool isCaptchaLoading() const { return captchaLoading_; }
    bool isLoading() const { return loading_; }

    // The views, for tests and for the keyboard focus order.
    AppInput *usernameInput() const { return username_; }
    AppInput *passwordInput() const { return password_; }
    AppInput *captchaInput() const { return captcha_; }
    CaptchaBox *captchaBox() const { return captchaBox_; }
    AppButton *loginButton() const { return loginButton_; }
    AppButton *wechatButton() const { return wechatButton_; }
    QCheckBox *autoLoginBox() const { return autoLogin_; }
    QCheckBox *agreementBox() const { return agreeBox_; }
    QWidget *modeSwitch() const;
    QWidget *errorBanner() const { return errorBanner_; }
    QWidget *messageBar() const { return messageBar_; }
    QWidget *wechatDialog() const { return dialog_; }

    void selectMode(LoginMode mode);
    QCoro::Task<> loadCaptcha();
    QCoro::Task<> loadCaptchaWithRetry(int attempt);
    QCoro::Task<> onPasswordLogin();
    QCoro::Task<> startWeChatLogin();
    // The embedded browser reached the server's result page.
    QCoro::Task<> handleWeChatResult(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildWindowStrip();
    QWidget *buildPasswordForm();
    QWidget *buildWeChatForm();
    QWidget *buildAgreementRow();
    void setError(std::optional<QString> error);
    void refresh();
    void onLoginSuccess(const LoginResult &result);
    QCoro::Task<> onWeChatLoginSuccess(QString token, std::optional<QString> avatar, std::optional<QString> nickname,
                                       std::optional<QString> refreshToken, std::optional<QString> userId);
    void navigateToMain();
    void showMessageBar(const QString &text);
    void checkMaximized();

    int loginType_;
    AppRouter &router_;
    std::unique_ptr<AuthApi> authApi_;
    LoginMode mode_ = LoginMode::password;
    QString captchaId_;
    QString captchaImage_;
    bool captchaLoading_ = false;
    bool loading_ = false;
    bool agreed_ = false;
    std::optional<QString> error_;
    bool wechatLoading_ = false;
    std::optional<QString> wechatStatus_;
    bool maximized_ = false;
    int windowListener_ = 0;

    AppSegmented<LoginMode> *switch_ = nullptr;
    QStackedWidget *forms_ = nullptr;
    AppInput *username_ = nullptr, *password_ = nullptr, *captcha_ = nullptr;
    CaptchaBox *captchaBox_ = nullptr;
    QCheckBox *autoLogin_ = nullptr, *agreeBox_ = nullptr;
    AppButton *loginButton_ = nullptr, *wechatButton_ = nullptr;
    StyledText *wechatStatusView_ = nullptr;
    QWidget *errorBanner_ = nullptr;
    StyledText *errorText_ = nullptr;
    QWidget *messageBar_ = nullptr;
    class LoginWindowButton *maxButton_ = nullptr;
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
