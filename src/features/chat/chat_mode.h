#pragma once

#include <QString>

// The two ways a question is run: a quick model answer, or deep research by the lead agent.
enum class ChatMode { professional, agent };

inline QString chatModeLabel(ChatMode mode) {
    return mode == ChatMode::agent ? QStringLiteral("深度") : QStringLiteral("速答");
}
// The bare value name, as the chat engine logs it.
inline QString chatModeName(ChatMode mode) {
    return mode == ChatMode::agent ? QStringLiteral("agent") : QStringLiteral("professional");
}
