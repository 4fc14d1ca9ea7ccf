#pragma once

// The settings dialog's pure rules: how the user and the e-mail row are shown, and which password
// input the form refuses with which message.

#include "data/models/user_info.h"

#include <QString>
#include <optional>

namespace settingsrules {

inline const QString kNoUserName = QStringLiteral("用户");
inline constexpr int kNicknameMaxLength = 20;
inline constexpr int kPasswordMinLength = 6;

// The part before "@" shown as its first character, stars and its last character (fewer than 3
// characters: all stars); "" stays ""; an address without exactly one "@" is shown unchanged.
QString maskEmail(const QString &address);

// The user's nickname, "用户" when nobody is signed in.
QString shownName(const std::optional<UserInfo> &user);
// The first grapheme of the shown name in upper case; "?" for an empty name.
QString avatarLetter(const QString &name);
// "已登录" for an empty user name.
QString usernameLine(const std::optional<UserInfo> &user);
// The explanation under "邮件通知".
QString emailExplanation(const std::optional<UserInfo> &user);
bool hasEmail(const std::optional<UserInfo> &user);

// Why the password form refuses its input, or none. The texts are taken as typed: blanks count.
std::optional<QString> passwordError(const QString &current, const QString &next, const QString &confirm);

}  // namespace settingsrules
