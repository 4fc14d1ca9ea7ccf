/*
 * Pure helpers for the settings dialog, with no state of their own. They derive the displayed
 * name, avatar letter, username line and e-mail explanation from the optional user, mask e-mail
 * addresses, and check the password form's three fields in a fixed order.
 */
#include "features/settings/settings_rules.h"

#include "features/chat/bubble_rules.h"

#include <QStringList>

namespace settingsrules {

QString maskEmail(const QString &address) {
    if (address.isEmpty()) return QString();
    const QStringList parts = address.split(QLatin1Char('@'));
    if (parts.size() != 2) return address;
    const QString &local = parts.at(0);
    const qsizetype n = local.size();
    const QString masked =
        n < 3 ? QString(n, QLatin1Char('*')) : local.left(1) + QString(n - 2, QLatin1Char('*')) + local.right(1);
    return masked + QLatin1Char('@') + parts.at(1);
}

QString shownName(const std::optional<UserInfo> &user) {
    return user ? user->nickname : kNoUserName;
}

QString avatarLetter(const QString &name) {
    // The first grapheme: an emoji or a combined character stays whole.
    return name.isEmpty() ? QStringLiteral("?") : bubble_rules::firstGrapheme(name).toUpper();
}

// A signed-in user with an empty username also gets "已登录".
QString usernameLine(const std::optional<UserInfo> &user) {
    return user && !user->username.isEmpty() ? user->username : QStringLiteral("已登录");
}

bool hasEmail(const std::optional<UserInfo> &user) {
    return user && !user->email.isEmpty();
}

QString emailExplanation(const std::optional<UserInfo> &user) {
    if (!hasEmail(user)) return QStringLiteral("绑定邮箱后接收任务邮件通知");
    return QStringLiteral("任务状态变化时发送邮件至 ") + maskEmail(user->email);
}

// Returns the first failing check. Empty fields are checked before length, and length before
// matching, so next "abc" with confirm "abd" reports too short, not a mismatch. Length counts
// UTF-16 code units.
std::optional<QString> passwordError(const QString &current, const QString &next, const QString &confirm) {
    if (current.isEmpty()) return QStringLiteral("请输入当前密码");
    if (next.isEmpty()) return QStringLiteral("请输入新密码");
    if (confirm.isEmpty()) return QStringLiteral("请再次输入新密码");
    if (next.size() < kPasswordMinLength) return QStringLiteral("新密码至少6位");
    if (confirm != next) return QStringLiteral("两次输入的新密码不一致");
    return std::nullopt;
}

}  // namespace settingsrules
