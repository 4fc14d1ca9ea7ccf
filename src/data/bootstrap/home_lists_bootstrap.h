#pragma once

// After a cache clear: fetches, one step after another, the lists the home pages show first and
// writes them back into their caches, so the next visit of each page finds data. A step is bounded
// in time; an empty answer never replaces a cache; nothing stamps a fetch time. The refill is for
// the user signed in when it starts: once that user is no longer signed in, it asks nothing more
// and writes no answer.

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>

class HomeListsBootstrap {
public:
    HomeListsBootstrap() = delete;

    // Tests shrink them.
    static inline std::chrono::milliseconds stepLimit{10000};
    static inline std::chrono::milliseconds stepPause{80};

    // Never raises; ends with the line "后台静默拉取完成：成功 <n>/5".
    static QCoro::Task<> runAfterClearCache(QString userId);

    // One bounded step: a pull cut off by the limit counts as done (and may still write its cache
    // later); another failure is logged and raised.
    static QCoro::Task<> step(QString label, QString userId, std::function<QCoro::Task<>(QString)> pull);

    static QCoro::Task<> pullAgents(QString userId);
    static QCoro::Task<> pullWatchlist(QString userId);
    static QCoro::Task<> pullTasks(QString userId);
    static QCoro::Task<> pullTemplates(QString userId);
    static QCoro::Task<> pullHistories(QString userId);
};
