#pragma once

#include <QList>
#include <QString>

// The home tabs, in the order of the page stack.
enum class PageKey { chat, history, scenario, tasks, watchlist, account };

inline constexpr int kPageKeyCount = 6;
inline int pageIndex(PageKey key) {
    return int(key);
}
// "PageKey.chat", as log lines print a tab.
QString pageKeyText(PageKey key);

struct NavItem {
    QString label;
    QString icon;        // outline glyph
    QString activeIcon;  // the same glyph filled
    PageKey page;
};

// The narrow layout's bottom navigation.
namespace HomeNavItems {
const QList<NavItem> &items();
// The first item showing `page`, -1 when none does.
int indexOf(PageKey page);
}  // namespace HomeNavItems
