/*
 * Decides where the splash goes after start-up. init waits startDelay and loads the stored token,
 * then sends the user to login unless auto-login is on and a refresh token exists. With both, it
 * refreshes through AuthApi under a Deadline. validateUserAndEnter then fetches the user state
 * under a second Deadline and emits goMain for a non-empty userId. Every failure path (timeout,
 * exception, rejected refresh, empty user) runs clearSession before goLogin, and emitGoLogin sets
 * the client's login type before the signal goes out.
 */
#include "features/splash/splash_controller.h"

#include "data/api/auth_api.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QPointer>
#include <QTimer>

namespace {
const QString kSplashControllerTag = QStringLiteral("Splash");

// A cancel token that fires after `limit`; `expired` tells the awaiting code why it ended.
struct Deadline {
    std::shared_ptr<CancelToken> cancel = std::make_shared<CancelToken>();
    std::shared_ptr<bool> expired = std::make_shared<bool>(false);
    QTimer timer;
    explicit Deadline(std::chrono::milliseconds limit) {
        timer.setSingleShot(true);
        // The lambda holds its own shared_ptr copies, so the token and flag stay alive as long as
        // the connection does. Because the timer is a member, leaving the scope that owns the
        // Deadline destroys it, and it can no longer fire.
        QObject::connect(&timer, &QTimer::timeout, cancel.get(), [token = cancel, flag = expired] {
            *flag = true;
            token->cancel();
        });
        timer.start(limit);
    }
};
}  // namespace

SplashController::SplashController(DioClient &client, UserNotifier &users, QObject *parent)
    : QObject(parent), client_(client), users_(users) {}

void SplashController::emitGoLogin() {
    // Set before the signal so anything reacting to goLogin already sees the switch login type.
    client_.loginType = LoginType::withSwitch;
    Q_EMIT goLogin();
}

QCoro::Task<> SplashController::init() {
    // A second call returns at once, so only one run can ever emit.
    if (started_) co_return;
    started_ = true;
    CoroGuard guard(this);
    co_await guard(sleepMs(startDelay));
    co_await guard(client_.loadToken());
    const bool autoLogin = SettingsStore::getBool(QStringLiteral("auto_login"), false);
    const QString refresh = client_.refreshToken().value_or(QString());
    // Example: with auto_login true but no stored refresh token, value_or gives an empty string
    // and the user goes straight to login with nothing cleared.
    if (!autoLogin || refresh.isEmpty()) {
        emitGoLogin();
        co_return;
    }

    Logger::i(kSplashControllerTag, QStringLiteral("attempting UC refresh..."));
    // Copied to locals so clearSession below is called without reading members of this.
    DioClient &client = client_;  // outlives this controller
    UserNotifier &users = users_;
    bool refreshed = false;
    bool timedOut = false;
    try {
        Deadline deadline(refreshLimit);
        AuthApi api(client);
        const LoginResult result = co_await api.refreshTokenUc(refresh, deadline.cancel);
        // A result that arrives after the deadline fired still counts as not refreshed, even when
        // its success is set.
        timedOut = *deadline.expired;
        refreshed = result.success && !timedOut;
    } catch (const std::exception &e) {
        Logger::e(kSplashControllerTag, QStringLiteral("auto-login UC refresh failed"), errorText(e));
    }
    if (refreshed) {
        guard.check();
        Logger::i(kSplashControllerTag, QStringLiteral("auto-login success, token refreshed via UC"));
        co_await validateUserAndEnter();
        co_return;
    }
    if (timedOut)
        Logger::w(kSplashControllerTag, QStringLiteral("auto-login UC refresh timeout (10s)"));
    else
        Logger::w(kSplashControllerTag, QStringLiteral("auto-login UC refresh failed (token invalid)"));
    co_await guard(clearSession(client, users));
    emitGoLogin();
}

QCoro::Task<> SplashController::validateUserAndEnter() {
    CoroGuard guard(this);
    DioClient &client = client_;
    UserNotifier &users = users_;
    try {
        Deadline deadline(userStateLimit);
        const UserInfo user = co_await users.fetchUserState(deadline.cancel);
        // Thrown into the catch below so a timeout takes the same path as a failed fetch: logged,
        // session cleared, then goLogin.
        if (*deadline.expired)
            throw ApiError(ErrorKind::timeLimit,
                           QStringLiteral("TimeoutException after 0:00:10.000000: Future not completed"));
        guard.check();
        // A user with an empty userId falls out of the try and is treated like a failure.
        if (!user.userId.isEmpty()) {
            Logger::i(kSplashControllerTag, QStringLiteral("user state valid, entering main"));
            Q_EMIT goMain();
            co_return;
        }
        Logger::w(kSplashControllerTag, QStringLiteral("user state invalid (empty userId), going to login"));
    } catch (const std::exception &e) {
        Logger::e(kSplashControllerTag, QStringLiteral("fetchUserState failed, going to login"), errorText(e));
        guard.check();
    }
    co_await guard(clearSession(client, users));
    emitGoLogin();
}

QCoro::Task<> SplashController::clearSession(DioClient &client, UserNotifier &users) {
    // Whatever came late (a refreshed token, a user) goes with the session.
    users.clear();
    co_await client.setToken(std::nullopt);
}
