#pragma once

// What a switch to a tab refreshes, a turn after the switch: the tab's list when its cache is
// older than its staleness (the chat's models, the history, the scenario, task and watchlist
// pages through their keys), and the credit status at every switch. Failures are logged and
// never stop the switch.

#include "features/home/refreshable_tab.h"
#include "layout/page_key.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

class DioClient;

class TabRefresh : public QObject {
    Q_OBJECT
public:
    struct Tabs {
        // The pages reached through their keys; a null page (not built, or gone) is skipped.
        std::function<RefreshableTab *()> scenario, tasks, watchlist;
        std::function<QCoro::Task<>()> history;
    };

    TabRefresh(DioClient &client, Tabs tabs, QObject *parent = nullptr);

    QCoro::Task<> refreshIfStale(PageKey key);
    QCoro::Task<> refreshChatModelsIfStale();

private:
    DioClient &client_;
    Tabs tabs_;
};
