#include "ui_fixtures.h"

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
