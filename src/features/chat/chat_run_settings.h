#pragma once

// The chat's named intervals, its poll's limit of failed ticks and the assistant it asks with, read
// by the session and by its parts; tests shrink the intervals.

#include <QString>
#include <chrono>

struct ChatRunSettings {
    static inline std::chrono::milliseconds pollInterval{5000};
    static inline std::chrono::milliseconds hintDelay{3000};
    static inline std::chrono::milliseconds pollGiveUp{300'000};
    static inline std::chrono::milliseconds creditRefreshDelay{1000};
    // More failed ticks in a row than this end the poll.
    static constexpr int kMaxPollErrors = 5;
    static inline const QString kLeadAgent = QStringLiteral("lead_agent");
};
