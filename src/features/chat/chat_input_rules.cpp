/*
 * Pure decisions for the chat input box. Each function reads only its arguments and the fixed hint
 * texts, so the widget can call them on every refresh and they can be checked without widgets.
 */
#include "features/chat/chat_input_rules.h"

#include "data/config/agent_icons.h"

namespace chat_input_rules {

KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, bool composing) {
    // Composing is checked before Shift, so Shift+Return while an input method composes is
    // swallowed rather than treated as a line break.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return KeyAction::pass;
    if (composing) return KeyAction::swallow;
    return modifiers.testFlag(Qt::ShiftModifier) ? KeyAction::newLine : KeyAction::send;
}

bool sendEnabled(const QString &text) {
    // Text of only spaces or line breaks counts as empty, so it leaves send disabled.
    return !text.trimmed().isEmpty();
}

bool canSend(const QString &text, bool streaming) {
    return sendEnabled(text) && !streaming;
}

bool showsStop(bool streaming, bool runActive) {
    return streaming || runActive;
}

bool hasDefaultPrompt(const std::optional<QString> &defaultPrompt) {
    return defaultPrompt && !defaultPrompt->trimmed().isEmpty();
}

bool showsDefaultPrompt(bool hasDefault, bool isWelcome, bool focused, const QString &text) {
    return hasDefault && isWelcome && !focused && text.trimmed().isEmpty();
}

QString hintText(bool hasDefault, bool isWelcome, ChatMode mode) {
    // A usable default prompt on the welcome box leaves the hint empty, since the prompt shows
    // there instead.
    if (hasDefault && isWelcome) return {};
    if (isWelcome) return mode == ChatMode::agent ? kHintWelcomeAgent : kHintWelcomeProfessional;
    return kHintConversation;
}

ModeLabel modeLabel(ChatMode mode, const std::optional<QString> &agentName,
                    const std::optional<QString> &agentDisplayName) {
    ModeLabel l;
    l.description = mode == ChatMode::agent ? QStringLiteral("超能智能体，深度规划与多步推理")
                                            : QStringLiteral("专业大模型，快速直接回答");
    const QString name = agentName.value_or(QString());
    // An agent name that is not blank wins over the mode. Its display name is used unless empty,
    // and the label is gold in either mode.
    if (!name.trimmed().isEmpty()) {
        l.label = agentDisplayName && !agentDisplayName->isEmpty() ? *agentDisplayName : name;
        l.icon = AgentIcons::getIcon(name, QString());
        l.gold = true;
        return l;
    }
    l.label = chatModeLabel(mode);
    l.icon = mode == ChatMode::agent ? 58364 : 57704;
    l.gold = mode == ChatMode::agent;
    return l;
}

}  // namespace chat_input_rules
