#pragma once

#include <QString>

// Glyphs of the bundled Material Icons font used by the notice panel, the bell and the channel
// screens (the designs leave these glyphs to the client).
namespace NotificationIcons {

inline constexpr char16_t kBell = 0xe7f5;         // notifications_none
inline constexpr char16_t kBellOff = 0xe7f6;      // notifications_off (empty list)
inline constexpr char16_t kNotice = 0xe7f7;       // notifications_active
inline constexpr char16_t kTaskFailed = 0xe001;   // error_outline
inline constexpr char16_t kChatFailed = 0xe626;   // sms_failed
inline constexpr char16_t kDelete = 0xe5cd;       // close
inline constexpr char16_t kLink = 0xe157;         // link
inline constexpr char16_t kLinkOff = 0xe16f;      // link_off
inline constexpr char16_t kSend = 0xe163;         // send
inline constexpr char16_t kRefresh = 0xe5d5;      // refresh
inline constexpr char16_t kClose = 0xe5cd;        // close
inline constexpr char16_t kVerified = 0xef76;     // verified
inline constexpr char16_t kSignIn = 0xea77;       // login
inline constexpr char16_t kCheckCircle = 0xe86c;  // check_circle
inline constexpr char16_t kLightBulb = 0xe90f;    // lightbulb_outline
inline constexpr char16_t kMail = 0xe0e1;         // mail_outline
inline constexpr char16_t kShield = 0xe8e8;       // verified_user
inline constexpr char16_t kInfo = 0xe88e;         // info
inline constexpr char16_t kDot = 0xe061;          // fiber_manual_record (list points)

inline QString glyph(char16_t code) {
    return QString(QChar(code));
}

}  // namespace NotificationIcons
