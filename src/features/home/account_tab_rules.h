#pragma once

// What the "我的" tab shows of the signed-in user and the credit account, without any state.

#include "data/models/user_info.h"

#include <QString>
#include <optional>

namespace AccountTabRules {

// The nickname, else the user name; "未登录" without a user or when both are empty.
QString displayName(const std::optional<UserInfo> &user);
// The display name's first character in upper case; "?" without a user or a name.
QString avatarText(const std::optional<UserInfo> &user);
// "ID: " and the user id; "点击登录以使用完整功能" without a user or an id.
QString idLine(const std::optional<UserInfo> &user);
// The available credits with two decimals.
QString amountText(double available);
// "冻结：<frozen with two decimals> 积分".
QString frozenLabel(double frozen);

}  // namespace AccountTabRules
