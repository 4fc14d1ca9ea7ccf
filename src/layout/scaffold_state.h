#pragma once

// The plain values the home shell hands its frames: which overlays are shown and the frame state.
// No widgets, so the shell's state class can use them.

#include "layout/page_key.h"

// The overlays of the home shell, bottom to top.
enum class Overlay { accountCenter, mcpManage, channelBind, settings, about };

struct OverlayFlags {
    bool accountCenter = false;
    bool mcpManage = false;
    bool channelBind = false;
    bool settings = false;
    bool about = false;

private:
    template <class Flags>
    static auto &flag(Flags &flags, Overlay overlay) {
        switch (overlay) {
            case Overlay::accountCenter:
                return flags.accountCenter;
            case Overlay::mcpManage:
                return flags.mcpManage;
            case Overlay::channelBind:
                return flags.channelBind;
            case Overlay::settings:
                return flags.settings;
            case Overlay::about:
                break;
        }
        return flags.about;
    }

public:
    bool &operator[](Overlay overlay) { return flag(*this, overlay); }
    bool operator[](Overlay overlay) const { return flag(*this, overlay); }
    bool operator==(const OverlayFlags &) const = default;
};

// What the frames show of the shell's state.
struct ScaffoldState {
    PageKey currentPage = PageKey::chat;
    int unreadCount = 0;
    bool notifPanelShown = false;
    OverlayFlags overlays;
    int accountCenterTab = 0;
    bool sidebarCollapsed = false;
    bool operator==(const ScaffoldState &) const = default;
};
