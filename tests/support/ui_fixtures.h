#pragma once

// What many screen tests set up or read back: the demo account as the signed-in user, and the
// toasts on screen.

#include "data/models/user_info.h"
#include "design/widgets/toast.h"

#include <QString>
#include <QStringList>

namespace fixture {

// The stand-in's demo account: its id, user name and nickname.
UserInfo demoUser();
// The same with a masked phone number and `email`, as the settings and channel screens show them.
UserInfo demoUserWithEmail(const QString &email);
// Another account, with `email`: the one who signs in after the demo user signed out.
UserInfo otherUser(const QString &email);
// A sign-out and a sign-in as the other account, as the user state sees them.
void signInAsOtherUser(const QString &email);

// The messages of the toasts on screen now, oldest first (of one type only).
QStringList toasts();
QStringList toasts(ToastType type);

}  // namespace fixture
