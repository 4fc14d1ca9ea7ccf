#pragma once

// What one message bubble shows, decided from the message alone: the pure rules behind
// MessageBubble, and the retry and refresh rules the chat page applies when it hands a bubble
// its callbacks.

#include "data/models/chat_message.h"

#include <QString>
#include <optional>

namespace bubble_rules {

inline const QString kCreditInsufficient = QStringLiteral("credit_insufficient");
inline const QString kTaskCancelled = QStringLiteral("task_cancelled");
inline const QString kPollTimeout = QStringLiteral("poll_timeout_300s");
inline const QString kPollError = QStringLiteral("poll_error");

inline const QString kAssistantLabel = QStringLiteral("AI 助手");
inline const QString kTaskStopped = QStringLiteral("任务已停止");
inline const QString kBackgroundRunNotice =
    QStringLiteral("任务已提交至后台执行，您可切换其他页面或关闭程序，执行结果将通过消息中心提醒，您可稍后前往查阅。");

enum class ErrorArea { none, creditCard, notice, cancelled };
enum class Footer { none, spinner, backgroundNotice };

struct Layout {
    bool isUser = false;
    // Assistant column, top to bottom.
    bool label = false;
    bool thinking = false;
    std::optional<QString> thinkingHint;  // the hint bar under the chip
    bool toolSteps = false;
    bool files = false;
    ErrorArea errorArea = ErrorArea::none;
    QString errorText;    // the text of the error area
    bool retry = false;   // the error bar's "重试" button
    bool answer = false;  // the content as Markdown (a user bubble: as plain text)
    bool risk = false;
    Footer footer = Footer::none;
    QString footerText;  // the background-run notice
    // Both roles.
    bool time = false;
    bool copy = false;

    bool operator==(const Layout &) const = default;
};

// `hasRetry` / `hasRefresh`: whether the page handed the bubble those callbacks.
Layout layoutOf(const ChatMessage &message, bool hasRetry, bool hasRefresh);

bool isUser(const ChatMessage &message);

// The thinking chip's label.
QString thinkingLabel(bool streaming, std::optional<qint64> durationSeconds);

// The first user-perceived character (grapheme cluster) of a text; empty for an empty text.
QString firstGrapheme(const QString &text);
// The avatar's text: "AI" for the assistant; for the user the first grapheme of the nickname,
// upper-cased, or "U" without one.
QString avatarText(bool isUser, const std::optional<QString> &nickname);

// The page offers "重试" only on the last message, when it is a finished assistant answer with an
// error the user can retry.
bool offersRetry(const ChatMessage &message, bool isLast);
// The page offers "刷新" on a streaming placeholder of a run found still active on restore.
bool offersRefresh(const ChatMessage &message);

}  // namespace bubble_rules
