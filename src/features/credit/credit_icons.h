#pragma once

// The Material Icons glyphs of the account centre, by the meanings its screens name.

#include "design/tokens/app_icons.h"

namespace CreditIcons {
inline constexpr char16_t kWallet = 0xe850;       // account_balance_wallet
inline constexpr char16_t kGift = 0xe8f6;         // card_giftcard
inline constexpr char16_t kLock = 0xe897;         // lock
inline constexpr char16_t kLockOpen = 0xe898;     // lock_open
inline constexpr char16_t kReceipt = 0xe8b0;      // receipt
inline constexpr char16_t kBolt = 0xea0b;         // bolt
inline constexpr char16_t kFlash = 0xe3e7;        // flash_on
inline constexpr char16_t kReplay = 0xe042;       // replay
inline constexpr char16_t kTune = 0xe429;         // tune
inline constexpr char16_t kHelp = 0xe8fd;         // help_outline
inline constexpr char16_t kTrendDown = 0xe8e3;    // trending_down
inline constexpr char16_t kTrendUp = 0xe8e5;      // trending_up
inline constexpr char16_t kCalendar = 0xe935;     // calendar_today
inline constexpr char16_t kEvent = 0xe878;        // event
inline constexpr char16_t kInbox = 0xe156;        // inbox
inline constexpr char16_t kPayment = 0xe8a1;      // payment
inline constexpr char16_t kBrowser = 0xe89d;      // open_in_browser
inline constexpr char16_t kError = 0xe001;        // error_outline
inline constexpr char16_t kWarning = 0xe002;      // warning
inline constexpr char16_t kCheckCircle = 0xe86c;  // check_circle
inline constexpr char16_t kTickCircle = 0xe92d;   // check_circle_outline
inline constexpr char16_t kCheck = 0xe5ca;        // check
inline constexpr char16_t kClose = 0xe5cd;        // close
inline constexpr char16_t kRefresh = 0xe5d5;      // refresh
inline constexpr char16_t kSearchOff = 0xea76;    // search_off
inline constexpr char16_t kClock = 0xe8b5;        // schedule
inline constexpr char16_t kRadioOn = 0xe837;      // radio_button_checked
inline constexpr char16_t kRadioOff = 0xe836;     // radio_button_unchecked

inline QString glyph(char16_t code) {
    return AppIcons::named(code);
}
}  // namespace CreditIcons
