#pragma once

// The overlays of the home shell, bottom to top, in one table: the flags, the frames' layer, the
// shell's page makers, the user menu, "我的" and Escape all read it. An overlay is one row here
// and its page class; its page maker is filled in by the home feature, which the shell checks
// against this table when it starts. An enum value without its row does not build.

#include "design/tokens/shell_palette.h"

#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <span>

enum class Overlay { accountCenter, mcpManage, channelBind, settings, about, count };

// How a view asks the shell for one of its overlays (OverlayRoad, the user menu, "我的").
struct OverlayRequest {
    Overlay overlay = Overlay::accountCenter;
    // The account centre's tab this road shows: 0 账户, 1 订单, 2 明细, 3 优惠券.
    int tab = 0;
    // Runs once when the overlay is next closed.
    std::function<void()> onClosed;
};

// Where "我的", the narrow layout's account tab, offers an overlay: a tile of its quick panel (a
// shortcut), or a row of its menu block.
struct MineEntry {
    enum class Place { shortcut, menuRow };
    Place place;
    const char16_t *label;
    char16_t glyph;
    ShellPalette::ShortcutTileStyle (*tile)();  // a shortcut's gradient
    QColor ShellPalette::MenuIconStyle::*tone;  // a menu row's icon tile
    int tab = 0;                                // the account centre's tab it shows
};

inline constexpr MineEntry kAccountCenterMine[] = {
    // All three credit shortcuts open the account centre on its first tab.
    {MineEntry::Place::shortcut, u"积分充值", 0xe850, &ShellPalette::ShortcutTileStyle::recharge, nullptr},
    {MineEntry::Place::shortcut, u"优惠券", 0xe8f6, &ShellPalette::ShortcutTileStyle::coupons, nullptr},
    {MineEntry::Place::shortcut, u"我的账单", 0xef6e, &ShellPalette::ShortcutTileStyle::bills, nullptr},
};
inline constexpr MineEntry kMcpManageMine[] = {
    {MineEntry::Place::shortcut, u"MCP管理", 0xe87b, &ShellPalette::ShortcutTileStyle::mcp, nullptr},
};
inline constexpr MineEntry kChannelBindMine[] = {
    {MineEntry::Place::menuRow, u"连接管理", 0xe157, nullptr, &ShellPalette::MenuIconStyle::channels},
};

struct OverlayEntry {
    Overlay overlay;
    const char *name;                 // the object name of its page, for logs and tests
    const char16_t *title;            // its entry in the user menu
    char16_t menuGlyph;               // that entry's icon
    std::span<const MineEntry> mine;  // its entries in "我的"
    bool escapeCloses;                // its shortcut: Escape hides it while it is the lowest one shown
};

inline constexpr OverlayEntry kOverlayTable[] = {
    {Overlay::accountCenter, "accountCenter", u"账户中心", 0xe850, kAccountCenterMine, true},
    {Overlay::mcpManage, "mcpManage", u"MCP 管理", 0xe87b, kMcpManageMine, true},
    {Overlay::channelBind, "channelBind", u"连接管理", 0xe157, kChannelBindMine, true},
    {Overlay::settings, "settings", u"设置", 0xe8b8, {}, true},
    {Overlay::about, "about", u"关于", 0xe88f, {}, false},
};

inline constexpr std::size_t kOverlays = std::size_t(Overlay::count);

constexpr bool overlayTableInOrder() {
    if (std::size(kOverlayTable) != kOverlays) return false;
    for (std::size_t i = 0; i < kOverlays; ++i) {
        if (kOverlayTable[i].overlay != Overlay(i)) return false;
    }
    return true;
}
static_assert(overlayTableInOrder(), "one row per overlay, in the order of the enum");

constexpr const OverlayEntry &overlayEntry(Overlay overlay) {
    return kOverlayTable[std::size_t(overlay)];
}

inline QString overlayTitle(Overlay overlay) {
    return QString::fromUtf16(overlayEntry(overlay).title);
}

// One value per overlay, reached by its key.
template <class T>
struct OverlayMap {
    std::array<T, kOverlays> values{};

    T &operator[](Overlay overlay) { return values[std::size_t(overlay)]; }
    const T &operator[](Overlay overlay) const { return values[std::size_t(overlay)]; }
    bool operator==(const OverlayMap &) const = default;
};

// Which overlays are shown.
using OverlayFlags = OverlayMap<bool>;
