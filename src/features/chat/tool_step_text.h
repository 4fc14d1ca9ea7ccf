#pragma once

// How a tool call of an answer is named and drawn in the tool-step list: its display name, its
// label (from the call's arguments) and its icon (a code point of the icon font).

#include "data/models/chat_message.h"

#include <QString>

namespace tool_step_text {

inline constexpr int kRunningIcon = 58988;
inline constexpr int kDefaultIcon = 58836;

// Tool names of the agent server as they are shown ("ferro-fin-base_x" → "quen0-fin-base_x").
QString displayName(const QString &name);
// The row's label, chosen by the step's own name.
QString label(const ToolStep &step, const QString &displayName);
// The tool's icon, chosen by the display name.
int icon(const QString &displayName);

// The header's text: "收起步骤" when expanded, else "查看 N 个步骤".
QString headerText(int steps, bool expanded);

}  // namespace tool_step_text
