#pragma once

// The fixed texts and error codes of a chat run, and the readings of a failed submission.

#include "data/models/conversation_models.h"

#include <QString>
#include <exception>

namespace chat_texts {

// Answer texts shown in the bubbles.
QString backgroundHint();
QString monitoringLost();
QString runFailed();
QString stopped();

// Error codes stored in ChatMessage::error.
inline const QString kCreditInsufficient = QStringLiteral("credit_insufficient");
inline const QString kRunError = QStringLiteral("run_error");
inline const QString kRunNotFound = QStringLiteral("run_not_found");
inline const QString kPollTimeout = QStringLiteral("poll_timeout_300s");
inline const QString kPollError = QStringLiteral("poll_error");
inline const QString kTaskCancelled = QStringLiteral("task_cancelled");

// The thread title of a first prompt: the prompt itself up to 50 UTF-16 units, else its first 50
// followed by "..." (one fewer when the 50th would split a surrogate pair).
inline constexpr int kTitleMaxLength = 50;
QString threadTitle(const QString &prompt);

// A failed thread creation or run submission as the bubble shows it.
struct SubmitFailure {
    QString detail;  // the answer text
    QString code;    // ChatMessage::error
};
SubmitFailure describeSubmitFailure(const std::exception &error);

// The answer for a failed run: its own error text, else a text by status.
QString runFailureText(const Run &run);

}  // namespace chat_texts
