#pragma once

// The two frames of the home shell and the switch between them, for the shell and its tests:
// AdaptiveScaffold picks DesktopScaffold or MobileScaffold by width.

#include "layout/adaptive_scaffold.h"
