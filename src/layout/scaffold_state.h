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
    // The tab the last road to the account centre named, and how many roads named one: each road
    // shows its tab, also when the one before named the same and the user chose another since.
    int accountCenterTab = 0;
    int accountCenterRoads = 0;
    bool sidebarCollapsed = false;
    bool operator==(const ScaffoldState &) const = default;
};
