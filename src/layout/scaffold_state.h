#pragma once

// The plain values the home shell hands its frames: which overlays are shown and the frame state.
// No widgets, so the shell's state class can use them.

#include "layout/overlay_table.h"
#include "layout/page_key.h"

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
