#pragma once

// The overlays of the home shell, bottom to top, in one table: the flags, the frames' layer, the
// shell's page makers and the user menu all read it, so an overlay added here reaches every one of
// them, and one left out of a row does not build.

#include <QString>
#include <array>
#include <cstddef>

enum class Overlay { accountCenter, mcpManage, channelBind, settings, about };

inline constexpr std::size_t kOverlayCount = 5;

struct OverlayEntry {
    Overlay overlay;
    const char *name;       // the object name of its page, for logs and tests
    const char16_t *title;  // its entry in the user menu
    char16_t menuGlyph;     // that entry's icon
    bool escapeCloses;      // Escape hides it while it is the lowest one shown
};

inline constexpr std::array<OverlayEntry, kOverlayCount> kOverlayTable{{
    {Overlay::accountCenter, "accountCenter", u"账户中心", 0xe850, true},
    {Overlay::mcpManage, "mcpManage", u"MCP 管理", 0xe87b, true},
    {Overlay::channelBind, "channelBind", u"连接管理", 0xe157, true},
    {Overlay::settings, "settings", u"设置", 0xe8b8, true},
    {Overlay::about, "about", u"关于", 0xe88f, false},
}};

constexpr bool overlayTableInOrder() {
    for (std::size_t i = 0; i < kOverlayCount; ++i) {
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
    std::array<T, kOverlayCount> values{};

    T &operator[](Overlay overlay) { return values[std::size_t(overlay)]; }
    const T &operator[](Overlay overlay) const { return values[std::size_t(overlay)]; }
    bool operator==(const OverlayMap &) const = default;
};

// Which overlays are shown.
using OverlayFlags = OverlayMap<bool>;
