#pragma once

// The rules of the chat input box, apart from its widgets: what Enter does, when the box may
// send, which hint and which button it shows, and how its mode label reads.

#include "features/chat/chat_mode.h"

#include <QString>
#include <Qt>
#include <optional>

namespace chat_input_rules {

inline const QString kHintWelcomeProfessional = QStringLiteral("输入股票名称或代码，快速查询、分析并给结论");
inline const QString kHintWelcomeAgent = QStringLiteral("描述投研需求，我将分步规划并深度研究");
inline const QString kHintConversation = QStringLiteral("输入你的问题，继续发起对话…");

enum class KeyAction { send, newLine, swallow, pass };
// Return or Enter without Shift sends (and the key goes no further); with Shift it is a line
// break; while an input method is composing neither sends nor breaks the line (the input method
// commits its text itself). Other keys pass.
KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, bool composing);

// The send button is live when there is something to send.
bool sendEnabled(const QString &text);
// A send goes out only with text and while no run of the page is being submitted.
bool canSend(const QString &text, bool streaming);
// The stop button stands in for the send button while a run is submitted or followed.
bool showsStop(bool streaming, bool runActive);

bool hasDefaultPrompt(const std::optional<QString> &defaultPrompt);
bool showsDefaultPrompt(bool hasDefaultPrompt, bool isWelcome, bool focused, const QString &text);
QString hintText(bool hasDefaultPrompt, bool isWelcome, ChatMode mode);

struct ModeLabel {
    QString label;
    int icon = 0;       // icon font code point
    bool gold = false;  // icon and label in gold (an agent, or the agent mode)
    QString description;
    bool operator==(const ModeLabel &) const = default;
};
ModeLabel modeLabel(ChatMode mode, const std::optional<QString> &agentName,
                    const std::optional<QString> &agentDisplayName);

}  // namespace chat_input_rules
