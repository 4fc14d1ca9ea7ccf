#pragma once

// What the home shell's end-to-end roads share: a chat tab that stays out of them, the tab opened
// by its navigation entry as a user opens it, and a wait for the stand-in to go quiet.

#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "features/credit/credit_providers.h"
#include "features/history/left_sidebar.h"
#include "features/home/home_shell_state.h"
#include "features/home/main_layout_page.h"
#include "features/home/shell_views.h"
#include "layout/page_key.h"
#include "layout/scaffolds.h"
#include "test_env.h"
#include "ui_fixtures.h"
#include "user_input.h"

#include <QAbstractButton>
#include <QStackedWidget>
#include <QTest>

namespace fixture {

class QuietChatPage : public ChatPageView {
public:
    using ChatPageView::ChatPageView;
    void setInputs(const ChatPageInputs &) override {}
};

// Each road starts signed in as the demo user, with no toasts, no remembered tab and the credit
// notifiers fresh.
inline void startSignedIn() {
    ToastNotifier::instance().resetForTests();
    CurrentTabNotifier::instance().resetForTests();
    UserNotifier::instance().setUser(demoUser());
    CreditStatusNotifier::instance().resetForTests();
    CreditAccountNotifier::instance().resetForTests();
}

// The shell's options with the quiet chat tab.
inline MainLayoutPage::Options quietChatOptions() {
    MainLayoutPage::Options options;
    options.views.chatPage = [](QWidget *parent) -> ChatPageView * { return new QuietChatPage(parent); };
    return options;
}

// The tab's navigation entry: the sidebar's on the desktop frame, the bottom bar's on the narrow one.
inline QAbstractButton *navEntry(MainLayoutPage *page, PageKey key) {
    if (page->scaffold()->desktop()) {
        auto *sidebar = qobject_cast<LeftSidebar *>(page->sidebar());
        return sidebar ? sidebar->navEntry(key) : nullptr;
    }
    if (page->scaffold()->mobile()) return page->scaffold()->mobile()->navButtons().value(HomeNavItems::indexOf(key));
    return nullptr;
}

// The tab, by a click on its navigation entry; true once the stack shows it.
inline bool openTab(MainLayoutPage *page, PageKey key) {
    QAbstractButton *entry = navEntry(page, key);
    return entry &&
           userinput::click(entry, [page, key] { return page->pageStack()->currentIndex() == pageIndex(key); });
}

// Waits until the stand-in has had no request to `path` for a while: the loads under way are done.
inline void waitQuiet(testenv::TestEnv &env, const QString &path) {
    for (qsizetype seen = -1; seen != env.server().requestsTo(path).size();) {
        seen = env.server().requestsTo(path).size();
        QTest::qWait(300);
    }
}

}  // namespace fixture
