#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>

class DioClient;
class UserNotifier;

// The splash page's automatic sign-in: restore the session, refresh it and load the user, then
// say where to go. Destroying the controller (the page went away) stops it at its next step.
class SplashController : public QObject {
    Q_OBJECT
public:
    static inline std::chrono::milliseconds startDelay{800};
    static inline std::chrono::milliseconds refreshLimit{10000};
    static inline std::chrono::milliseconds userStateLimit{10000};

    SplashController(DioClient &client, UserNotifier &users, QObject *parent = nullptr);

    // Runs once; ends by emitting goLogin or goMain (unless the controller is gone by then).
    QCoro::Task<> init();

Q_SIGNALS:
    void goLogin();
    void goMain();

private:
    QCoro::Task<> validateUserAndEnter();
    static QCoro::Task<> clearSession(DioClient &client, UserNotifier &users);
    void emitGoLogin();

    DioClient &client_;
    UserNotifier &users_;
    bool started_ = false;
};
