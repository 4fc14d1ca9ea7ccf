/*
 * Text rules for the account tab: each function maps the optional user or a credit amount to the
 * text shown, with a fixed fallback when the user or a field is missing.
 */
#include "features/home/account_tab_rules.h"

#include "features/chat/bubble_rules.h"

namespace {

// Empty both without a user and for a user whose nickname and user name are both empty; callers
// treat the two alike.
QString accountTabNameOf(const std::optional<UserInfo> &user) {
    if (!user) return {};
    return !user->nickname.isEmpty() ? user->nickname : user->username;
}

}  // namespace

namespace AccountTabRules {

QString displayName(const std::optional<UserInfo> &user) {
    const QString name = accountTabNameOf(user);
    return name.isEmpty() ? QStringLiteral("未登录") : name;
}

QString avatarText(const std::optional<UserInfo> &user) {
    const QString name = accountTabNameOf(user);
    return name.isEmpty() ? QStringLiteral("?") : bubble_rules::firstGrapheme(name).toUpper();
}

QString idLine(const std::optional<UserInfo> &user) {
    if (user && !user->userId.isEmpty()) return QStringLiteral("ID: ") + user->userId;
    return QStringLiteral("点击登录以使用完整功能");
}

// Always two decimals, e.g. 1234.5 gives 1234.50.
QString amountText(double available) {
    return QString::number(available, 'f', 2);
}

QString frozenLabel(double frozen) {
    return QStringLiteral("冻结：%1 积分").arg(QString::number(frozen, 'f', 2));
}

}  // namespace AccountTabRules
