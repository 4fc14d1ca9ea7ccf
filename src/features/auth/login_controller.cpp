#include "features/auth/login_controller.h"

#include "data/api/auth_api.h"
#include "data/config/app_config.h"
#include "data/models/json_reader.h"
#include "data/network/api_envelope.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "features/auth/wechat_result.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace {

const QString kLoginControllerTag = QStringLiteral("Login");
const QString kAgreeFirst = QStringLiteral("请先同意用户协议与隐私政策");
const QString kAuthUrlFailed = QStringLiteral("获取微信授权链接失败");

class QtLoginTimer : public LoginTimer {
public:
    QtLoginTimer(std::chrono::milliseconds delay, std::function<void()> fire) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(fire));
        timer_.start(delay);
    }

private:
    QTimer timer_;
};

// The server's "message" (or, where the sign-in allows it, "error") of an HTTP error whose body is
// a JSON object; else the fallback.
QString errorTextOf(const std::exception &e, const QString &fallback, bool alsoErrorKey) {
    if (const auto *api = dynamic_cast<const ApiError *>(&e);
        api && api->kind() == ErrorKind::badResponse && api->data().isObject()) {
        const QJsonObject body = api->data().toObject();
        if (body.value(QStringLiteral("message")).isString()) return body.value(QStringLiteral("message")).toString();
        if (alsoErrorKey && body.value(QStringLiteral("error")).isString())
            return body.value(QStringLiteral("error")).toString();
    }
    return fallback;
}

}  // namespace

std::unique_ptr<LoginTimer> LoginTimers::startOnce(std::chrono::milliseconds delay, std::function<void()> fire) {
    return std::make_unique<QtLoginTimer>(delay, std::move(fire));
}

LoginController::LoginController(LoginType type, LoginDeps deps, QObject *parent)
    : QObject(parent), type_(type), deps_(std::move(deps)), cancel_(std::make_shared<CancelToken>()) {
    if (!deps_.client) deps_.client = &DioClient::instance();
    if (!deps_.users) deps_.users = &UserNotifier::instance();
    if (!deps_.timers) deps_.timers = std::make_shared<LoginTimers>();
    mode_ = type_ == LoginType::weChatOnly ? LoginMode::wechat : LoginMode::password;
}

LoginController::~LoginController() {
    // Requests still in flight end here: their answers must not sign anybody in.
    cancel_->cancel();
}

void LoginController::start() {
    if (const auto account = SettingsStore::getString(QStringLiteral("login_account")); account && !account->isEmpty())
        username_ = *account;
    Q_EMIT changed();
    if (mode_ == LoginMode::password) detach(loadCaptchaWithRetry(1));
}

void LoginController::setUsername(const QString &text) {
    username_ = text;
}
void LoginController::setPassword(const QString &text) {
    password_ = text;
}
void LoginController::setCaptchaCode(const QString &text) {
    captchaCode_ = text;
}

void LoginController::setAutoLogin(bool on) {
    if (autoLogin_ == on) return;
    autoLogin_ = on;
    Q_EMIT changed();
}

void LoginController::setAgreed(bool on) {
    if (agreed_ == on) return;
    agreed_ = on;
    Q_EMIT changed();
}

void LoginController::setError(std::optional<QString> error) {
    error_ = std::move(error);
    Q_EMIT changed();
}

std::optional<QString> LoginController::noServerText() const {
    if (deps_.client->hasServer()) return std::nullopt;
    return AppConfig::noServerMessage();
}

void LoginController::selectMode(LoginMode mode) {
    mode_ = mode;
    error_.reset();
    wechatStatus_.reset();
    Q_EMIT changed();
    if (mode == LoginMode::password) detach(loadCaptcha());
}

void LoginController::reloadCaptcha() {
    setError(std::nullopt);
    detach(loadCaptcha());
}

QCoro::Task<> LoginController::loadCaptcha() {
    if (captchaLoading_) co_return;
    CoroGuard guard(this);
    captchaLoading_ = true;
    Q_EMIT changed();
    AuthApi api(*deps_.client);
    try {
        const CaptchaResult answer = co_await guard(api.getCaptcha(cancel_));
        captchaId_ = answer.captchaId;
        captchaImage_ = answer.data;
    } catch (const std::exception &) {
        captchaImage_.clear();  // the id of an earlier captcha stays
        // Without a server nothing can work: say so where the user is.
        if (const auto text = noServerText()) error_ = text;
    }
    captchaLoading_ = false;
    Q_EMIT changed();
}

QCoro::Task<> LoginController::loadCaptchaWithRetry(int attempt) {
    CoroGuard guard(this);
    if (attempt > kCaptchaAttempts) co_return;
    co_await guard(loadCaptcha());
    if (!captchaImage_.isEmpty() || captchaLoading_ || attempt >= kCaptchaAttempts) co_return;
    retryTimer_ =
        deps_.timers->startOnce(captchaRetryDelay, [this, attempt] { detach(loadCaptchaWithRetry(attempt + 1)); });
}

QCoro::Task<> LoginController::onPasswordLogin() {
    if (loading_) co_return;
    CoroGuard guard(this);
    const QString username = username_.trimmed();
    const QString password = password_;
    const QString code = captchaCode_.trimmed();
    if (!agreed_) co_return setError(kAgreeFirst);
    if (username.isEmpty()) co_return setError(QStringLiteral("请输入用户名"));
    if (password.isEmpty()) co_return setError(QStringLiteral("请输入密码"));
    if (captchaId_.isEmpty())
        co_return setError(noServerText().value_or(QStringLiteral("验证码加载失败，请点击验证码图片刷新")));
    if (code.isEmpty()) co_return setError(QStringLiteral("请输入验证码"));
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    // The client lives for the process; the call's frame keeps its own AuthApi, so leaving the page
    // mid-request resumes nothing of this object (the cancel aborts the request instead).
    AuthApi api(*deps_.client);
    std::optional<QString> failure;
    try {
        const LoginResult result =
            co_await guard(api.loginWithCredentials(username, password, captchaId_, code, cancel_));
        if (result.success) {
            const bool entered = co_await guard(onLoginSuccess(result));
            if (entered) co_return;
            // The server took the token back (a 401 to the user state): no session to enter.
            failure = QStringLiteral("登录失败，请检查网络连接");
        } else {
            failure = result.message.isEmpty() ? QStringLiteral("登录失败，请检查用户名和密码") : result.message;
        }
    } catch (const std::exception &e) {
        failure = noServerText().value_or(errorTextOf(e, QStringLiteral("登录失败，请检查网络连接"), true));
    }
    loading_ = false;
    error_ = failure;
    captchaCode_.clear();
    Q_EMIT changed();
    detach(loadCaptcha());
}

QCoro::Task<bool> LoginController::onLoginSuccess(LoginResult result) {
    CoroGuard guard(this);
    SettingsStore::setString(QStringLiteral("login_account"), username_.trimmed());
    // The box's value is stored either way, so unticking it is honoured at the next start.
    SettingsStore::setBool(QStringLiteral("auto_login"), autoLogin_);
    // The user is replaced at every sign-in: an answer without one leaves none, never the last one.
    if (result.userInfo)
        deps_.users->setUser(*result.userInfo);
    else
        deps_.users->clear();
    const bool signedIn = co_await guard(readUserState());
    if (!signedIn) co_return false;
    Q_EMIT message(QStringLiteral("登录成功，正在跳转..."), messageBarTime);
    navigateToMain();
    co_return true;
}

QCoro::Task<bool> LoginController::readUserState() {
    // The login answers carry no e-mail or user name: the user state gives every road the same
    // user as the automatic sign-in. Without it the user of the answer stays.
    UserNotifier &users = *deps_.users;  // outlives this controller
    DioClient &client = *deps_.client;
    const std::optional<UserInfo> before = users.state();
    try {
        AuthApi api(client);
        const UserInfo user = co_await api.getUserInfo(cancel_);
        if (user.userId.isEmpty()) {
            Logger::w(kLoginControllerTag,
                      QStringLiteral("user state after sign-in has no userId, kept the answer's user"));
        } else if (users.state() == before) {  // else another sign-in or a sign-out owns the user now
            users.setUser(user);
        }
    } catch (const std::exception &e) {
        Logger::w(kLoginControllerTag, QStringLiteral("user state after sign-in failed: ") + errorText(e));
    }
    // A 401 on the way ended the session; its user goes with it.
    const bool stands = client.token().has_value() && !client.token()->isEmpty();
    if (!stands) users.clear();
    co_return stands;
}

void LoginController::navigateToMain() {
    navigateTimer_ = deps_.timers->startOnce(navigateDelay, [this] {
        if (deps_.goToMain) deps_.goToMain();
    });
}

QCoro::Task<> LoginController::startWeChatLogin() {
    if (wechatLoading_) co_return;
    CoroGuard guard(this);
    if (!agreed_) co_return setError(kAgreeFirst);
    wechatLoading_ = true;
    error_.reset();
    wechatStatus_ = QStringLiteral("正在获取微信授权链接...");
    Q_EMIT changed();
    QString authUrl;
    try {
        RequestOptions options{.cancel = cancel_};
        const HttpResponse response =
            co_await guard(deps_.client->get(QStringLiteral("/api/auth/wechat/getAuthUrl"), std::move(options)));
        const QJsonObject body = response.data.isObject() ? response.data.toObject() : QJsonObject();
        if (body.contains(QStringLiteral("authUrl"))) {
            if (!body.value(QStringLiteral("authUrl")).isString())
                throw json::KindError(QStringLiteral("authUrl is not a string"));
            authUrl = body.value(QStringLiteral("authUrl")).toString().trimmed();
            // An empty address would leave the user waiting for a dialog that never comes.
            if (authUrl.isEmpty()) error_ = kAuthUrlFailed;
        } else {
            error_ = body.value(QStringLiteral("message")).isString() ? body.value(QStringLiteral("message")).toString()
                                                                      : kAuthUrlFailed;
        }
    } catch (const apienvelope::ApiRefusal &e) {
        error_ = e.serverMessage().isEmpty() ? kAuthUrlFailed : e.serverMessage();
    } catch (const std::exception &e) {
        error_ = noServerText().value_or(errorTextOf(e, kAuthUrlFailed, false));
    }
    wechatLoading_ = false;
    if (authUrl.isEmpty()) {
        Q_EMIT changed();
        co_return;
    }
    wechatStatus_ = QStringLiteral("正在打开微信登录...");
    Q_EMIT changed();
    if (deps_.openWeChat) deps_.openWeChat(QUrl(authUrl));
}

void LoginController::reportWeChatUnavailable() {
    setError(kAuthUrlFailed);
}

QCoro::Task<> LoginController::handleWeChatResult(QUrl url) {
    const WeChatResult result = WeChatResult::fromUrl(url);
    if (result.succeeded()) {
        co_await onWeChatLoginSuccess(*result.token, result.avatar, result.nickname, result.refreshToken,
                                      result.userId);
        co_return;
    }
    setError(result.msg.value_or(QStringLiteral("微信登录失败，请重试")));
}

QCoro::Task<> LoginController::onWeChatLoginSuccess(QString token, std::optional<QString> avatar,
                                                    std::optional<QString> nickname,
                                                    std::optional<QString> refreshToken,
                                                    std::optional<QString> userId) {
    CoroGuard guard(this);
    UserNotifier &users = *deps_.users;  // outlives this controller
    // A new sign-in: no refresh token of an earlier user may live on in this session.
    co_await deps_.client->setToken(token, refreshToken.value_or(QString()));
    SettingsStore::setBool(QStringLiteral("auto_login"), true);
    if (userId && !userId->isEmpty()) {
        UserInfo user;
        user.userId = *userId;
        user.username = nickname.value_or(QString());
        user.nickname = nickname.value_or(QString());
        user.avatar = avatar.value_or(QString());
        users.setUser(user);
    } else {
        users.clear();
    }
    guard.check();
    const bool signedIn = co_await guard(readUserState());
    if (!signedIn) {
        wechatLoading_ = false;
        co_return setError(QStringLiteral("微信登录失败，请重试"));
    }
    wechatStatus_ = QStringLiteral("登录成功！");
    wechatLoading_ = false;
    Q_EMIT changed();
    navigateToMain();
}
