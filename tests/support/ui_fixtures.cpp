#include "ui_fixtures.h"

#include "data/providers/user_notifier.h"
#include "standin/seed.h"

namespace fixture {

UserInfo demoUser() {
    const standin::DemoAccount &demo = standin::demoAccount();
    UserInfo u;
    u.userId = demo.userId;
    u.username = demo.username;
    u.nickname = demo.nickname;
    return u;
}

UserInfo demoUserWithEmail(const QString &email) {
    UserInfo u = demoUser();
    u.phone = QStringLiteral("138****0000");
    u.email = email;
    return u;
}

UserInfo otherUser(const QString &email) {
    UserInfo u;
    u.userId = QStringLiteral("20002");
    u.username = QStringLiteral("wangfang");
    u.nickname = QStringLiteral("王芳");
    u.email = email;
    return u;
}

void signInAsOtherUser(const QString &email) {
    // Clearing first makes the change look like a sign-out followed by a sign-in, rather than a
    // switch in place.
    UserNotifier::instance().clear();
    UserNotifier::instance().setUser(otherUser(email));
}

QStringList toasts() {
    QStringList out;
    for (const ToastMessage &t : ToastNotifier::instance().state()) out << t.message;
    return out;
}

QStringList toasts(ToastType type) {
    QStringList out;
    for (const ToastMessage &t : ToastNotifier::instance().state()) {
        if (t.type == type) out << t.message;
    }
    return out;
}

}  // namespace fixture
