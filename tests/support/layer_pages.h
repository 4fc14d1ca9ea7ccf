#pragma once

// The overlay pages of a frame's layer by name, as the tests reach them: the layer itself knows
// them only by their key in the overlay table.

#include "layout/overlay_layer.h"

namespace fixture {

struct LayerPages {
    OverlayLayer *layer = nullptr;

    OverlayLayer *operator->() const { return layer; }
    QWidget *page(Overlay overlay) const { return layer ? layer->page(overlay) : nullptr; }
    QWidget *accountCenter() const { return page(Overlay::accountCenter); }
    QWidget *mcpManage() const { return page(Overlay::mcpManage); }
    QWidget *channelBind() const { return page(Overlay::channelBind); }
    QWidget *settings() const { return page(Overlay::settings); }
    QWidget *about() const { return page(Overlay::about); }
};

}  // namespace fixture
