/*
 * Turns a tab key into the text log lines print, and holds the narrow layout's bottom-navigation
 * items, built once on first use. indexOf walks the same list that items() returns, so both read
 * one order.
 */
#include "layout/page_key.h"

#include "design/tokens/app_icons.h"

QString pageKeyText(PageKey key) {
    // The names follow the enum's order, because pageIndex is the enum value used here as the
    // array index; a new PageKey needs its name added at the same position.
    static const char *const names[] = {"chat", "history", "scenario", "tasks", "watchlist", "account"};
    return QStringLiteral("PageKey.") + QLatin1String(names[pageIndex(key)]);
}

namespace HomeNavItems {

const QList<NavItem> &items() {
    static const QList<NavItem> list = [] {
        // Material Icons: the outline form and the filled form of one glyph.
        const auto glyph = [](char16_t c) { return AppIcons::named(c); };
        return QList<NavItem>{
            {QStringLiteral("对话"), glyph(0xe0cb), glyph(0xe0ca),
             PageKey::history},  // chat_bubble_outline / chat_bubble
            {QStringLiteral("智能体"), glyph(0xf06c), glyph(0xf06c), PageKey::scenario},     // smart_toy
            {QStringLiteral("自动化"), glyph(0xe97a), glyph(0xe97a), PageKey::tasks},        // account_tree
            {QStringLiteral("我的自选"), glyph(0xe83a), glyph(0xe838), PageKey::watchlist},  // star_border / star
            {QStringLiteral("我的"), glyph(0xe7ff), glyph(0xe7fd), PageKey::account},        // person_outline / person
        };
    }();
    return list;
}

// A linear scan of the five items. PageKey::chat has no item, so indexOf(chat) gives -1.
int indexOf(PageKey page) {
    const QList<NavItem> &list = items();
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].page == page) return i;
    }
    return -1;
}

}  // namespace HomeNavItems
