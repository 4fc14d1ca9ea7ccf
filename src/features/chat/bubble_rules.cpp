/*
 * Decides from one ChatMessage what its bubble shows, what the avatar and thinking chip say, and
 * whether the page offers retry or refresh. The functions read only their arguments, so the same
 * message and flags always give the same result.
 */
#include "features/chat/bubble_rules.h"

#include <QTextBoundaryFinder>

namespace bubble_rules {

bool isUser(const ChatMessage &message) {
    return message.role == QLatin1String("user");
}

Layout layoutOf(const ChatMessage &m, bool hasRetry, bool hasRefresh) {
    Layout l;
    const QString error = m.error.value_or(QString());
    l.time = m.time && !m.time->isEmpty();
    // Copy needs a finished, non-empty message without an error, for either role.
    l.copy = !m.streaming && !m.content.isEmpty() && error.isEmpty();
    // A user bubble stops here with only answer, time and copy set; answer is true even for empty
    // content.
    if (isUser(m)) {
        l.isUser = true;
        l.answer = true;
        return l;
    }
    l.label = true;
    l.thinking = m.reasoningContent.has_value() || m.streaming;
    // A resume placeholder keeps its hintText out of the thinking hint.
    if (l.thinking && !m.isResumePlaceholder) l.thinkingHint = m.hintText;
    l.toolSteps = !m.toolSteps.isEmpty();
    l.files = !m.attachedFiles.isEmpty();
    // The credit card and the generic notice show the content as their text. A cancel shows
    // errorMessage, or kTaskStopped without one. Only the generic notice can carry retry, and only
    // when the page handed over a retry callback.
    if (error == kCreditInsufficient) {
        l.errorArea = ErrorArea::creditCard;
        l.errorText = m.content;
    } else if (error == kTaskCancelled) {
        l.errorArea = ErrorArea::cancelled;
        l.errorText = m.errorMessage.value_or(kTaskStopped);
    } else if (!error.isEmpty()) {
        l.errorArea = ErrorArea::notice;
        l.errorText = m.content;
        l.retry = hasRetry;
    }
    l.answer = !m.content.isEmpty();
    l.risk = !m.streaming && !m.content.isEmpty();
    if (m.streaming) {
        // While streaming, a given refresh callback picks the background notice, with hintText or
        // else kBackgroundRunNotice as its text; otherwise the footer is a spinner.
        l.footer = hasRefresh ? Footer::backgroundNotice : Footer::spinner;
        if (hasRefresh) l.footerText = m.hintText.value_or(kBackgroundRunNotice);
    }
    return l;
}

QString thinkingLabel(bool streaming, std::optional<qint64> duration) {
    if (streaming) return QStringLiteral("思考中...");
    // A missing, zero or negative duration gives the plain label; 12 gives the label with 12
    // filled in.
    if (!duration || *duration < 1) return QStringLiteral("已思考");
    return QStringLiteral("思考了 %1 秒").arg(*duration);
}

QString firstGrapheme(const QString &text) {
    if (text.isEmpty()) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    // toNextBoundary gives -1 when no boundary follows, and the fallback then takes the whole
    // text.
    return text.left(end > 0 ? end : text.size());
}

QString avatarText(bool isUser, const std::optional<QString> &nickname) {
    if (!isUser) return QStringLiteral("AI");
    const QString first = firstGrapheme(nickname.value_or(QString()));
    return first.isEmpty() ? QStringLiteral("U") : first.toUpper();
}

bool offersRetry(const ChatMessage &m, bool isLast) {
    if (!isLast || m.role != QLatin1String("assistant") || m.streaming) return false;
    const QString error = m.error.value_or(QString());
    // A credit shortage and the two poll errors never offer retry, and neither does a message with
    // no error.
    return !error.isEmpty() && error != kCreditInsufficient && error != kPollTimeout && error != kPollError;
}

bool offersRefresh(const ChatMessage &m) {
    return m.streaming && m.isResumePlaceholder;
}

}  // namespace bubble_rules
