#pragma once

// The login page without its widgets: the mode, the form's texts and check boxes, the captcha and
// its retries, the password sign-in, the WeChat authorisation URL and result, and the move to the
// home layout. The page (LoginPage) only draws this state and forwards input to it.
//
// "Mounted" is the life of this object: every step after an await checks that it still exists, and
// destroying it aborts its requests, so a sign-in answer that comes after the page went stores
// nothing.

#include "data/models/login_type.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CancelToken;
class DioClient;
class UserNotifier;
struct LoginResult;

enum class LoginMode { password, wechat };

// A pending one-shot timer; destroying the handle stops it.
class LoginTimer {
public:
    virtual ~LoginTimer() = default;
};

class LoginTimers {
public:
    virtual ~LoginTimers() = default;
    // `fire` runs once after `delay` unless the handle is destroyed first.
    virtual std::unique_ptr<LoginTimer> startOnce(std::chrono::milliseconds delay, std::function<void()> fire);
};

struct LoginDeps {
    DioClient *client = nullptr;          // default: DioClient::instance()
    UserNotifier *users = nullptr;        // default: UserNotifier::instance()
    std::shared_ptr<LoginTimers> timers;  // default: QTimer
    // Replaces the route stack by the home layout.
    std::function<void()> goToMain;
    // Opens the WeChat dialog on the authorisation URL; its result comes back through
    // handleWeChatResult.
    std::function<void(const QUrl &authUrl)> openWeChat;
};

class LoginController : public QObject {
    Q_OBJECT
public:
    // Named intervals; tests shrink them or drive the timers by hand.
    static inline std::chrono::milliseconds captchaRetryDelay{2000};
    static inline std::chrono::milliseconds navigateDelay{500};
    static inline std::chrono::milliseconds messageBarTime{1000};
    static constexpr int kCaptchaAttempts = 3;

    LoginController(LoginType type, LoginDeps deps = {}, QObject *parent = nullptr);
    ~LoginController() override;

    // The start step: the saved account, and in password mode the captcha with its retries.
    void start();

    // ---- state ----
    LoginType loginType() const { return type_; }
    bool hasModeSwitch() const { return type_ == LoginType::withSwitch; }
    LoginMode mode() const { return mode_; }
    const QString &username() const { return username_; }
    const QString &password() const { return password_; }
    const QString &captchaCode() const { return captchaCode_; }
    const QString &captchaId() const { return captchaId_; }
    const QString &captchaImage() const { return captchaImage_; }
    bool isCaptchaLoading() const { return captchaLoading_; }
    bool autoLogin() const { return autoLogin_; }
    bool agreed() const { return agreed_; }
    bool isLoading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    bool isWeChatLoading() const { return wechatLoading_; }
    const std::optional<QString> &wechatStatus() const { return wechatStatus_; }

    // ---- input ----
    void setUsername(const QString &text);
    void setPassword(const QString &text);
    void setCaptchaCode(const QString &text);
    void setAutoLogin(bool on);
    void setAgreed(bool on);
    // Selecting a segment (also the selected one) clears the error and the WeChat status; the
    // password form then loads a new captcha.
    void selectMode(LoginMode mode);
    // A tap on the captcha box.
    void reloadCaptcha();

    QCoro::Task<> loadCaptcha();
    QCoro::Task<> loadCaptchaWithRetry(int attempt);
    QCoro::Task<> onPasswordLogin();
    QCoro::Task<> startWeChatLogin();
    // The embedded browser reached the server's result page (the page has closed the dialog).
    QCoro::Task<> handleWeChatResult(QUrl url);
    // The page could not open the embedded browser.
    void reportWeChatUnavailable();

Q_SIGNALS:
    void changed();
    // A transient message at the bottom of the window.
    void message(const QString &text, std::chrono::milliseconds duration);

private:
    void setError(std::optional<QString> error);
    // False when the session ended on the way (the home layout is not opened).
    QCoro::Task<bool> onLoginSuccess(LoginResult result);
    // Reads /api/user/state into the user provider after a sign-in; false when a 401 to it ended
    // the session.
    QCoro::Task<bool> readUserState();
    QCoro::Task<> onWeChatLoginSuccess(QString token, std::optional<QString> avatar, std::optional<QString> nickname,
                                       std::optional<QString> refreshToken, std::optional<QString> userId);
    void navigateToMain();
    // The text for a failed request: "no server configured" wins over the caller's own.
    std::optional<QString> noServerText() const;

    LoginType type_;
    LoginDeps deps_;
    std::shared_ptr<CancelToken> cancel_;
    LoginMode mode_ = LoginMode::password;
    QString username_, password_, captchaCode_;
    QString captchaId_;
    QString captchaImage_;
    bool captchaLoading_ = false;
    bool autoLogin_ = true;
    bool loading_ = false;
    bool agreed_ = false;
    std::optional<QString> error_;
    bool wechatLoading_ = false;
    std::optional<QString> wechatStatus_;
    std::unique_ptr<LoginTimer> retryTimer_;
    std::unique_ptr<LoginTimer> navigateTimer_;
};
