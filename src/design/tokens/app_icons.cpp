/*
 * Holds the table that maps the design's icon code points to glyphs in the bundled icon font, and
 * finds entries through a hash built once on first use. glyph() turns a code point into a
 * one-character string in its regular or filled form, or into an empty string when the code point
 * is not listed.
 */
#include "design/tokens/app_icons.h"

#include <QHash>

namespace AppIcons {

// A function-local static, built on the first call; its elements do not move afterwards, so find()
// can hand out pointers into it. Where the two glyph columns differ the font has a separate filled
// form, e.g. the star row gives 0xe83a regular and 0xe838 filled; every other row repeats one
// glyph in both columns.
const QList<Entry> &table() {
    // code point, Material glyph (regular, filled), meaning
    static const QList<Entry> entries = {
        {57344, 0xeaa2, 0xeaa2, "pulse"},                          // monitor_heart
        {57398, 0xe5d5, 0xe5d5, "refresh"},                        // refresh
        {57486, 0xe5d8, 0xe5d8, "arrow up (send)"},                // arrow_upward
        {57574, 0xea19, 0xea19, "open book (research)"},           // menu_book
        {57602, 0xea40, 0xea40, "buildings (industry)"},           // apartment
        {57654, 0xe5cf, 0xe5cf, "caret down"},                     // expand_more
        {57680, 0xe26b, 0xe26b, "bar chart (analysis)"},           // bar_chart
        {57686, 0xe6e1, 0xe6e1, "rising line chart"},              // show_chart
        {57704, 0xe0cb, 0xe0ca, "chat bubble"},                    // chat_bubble_outline / chat_bubble
        {57708, 0xe625, 0xe625, "chat bubble with dots"},          // sms
        {57730, 0xe5ca, 0xe5ca, "check"},                          // check
        {57760, 0xe889, 0xe889, "history clock"},                  // history
        {57804, 0xe14d, 0xe14d, "copy"},                           // content_copy
        {57814, 0xe1b3, 0xe1b3, "crosshair (strategy)"},           // gps_fixed
        {57822, 0xe1db, 0xe1db, "database (data)"},                // storage
        {57868, 0xf090, 0xf090, "download"},                       // download
        {57888, 0xe8f4, 0xe8f4, "eye (monitor)"},                  // visibility
        {57904, 0xe24d, 0xe24d, "file (read)"},                    // insert_drive_file
        {57914, 0xe873, 0xe873, "document with text (report)"},    // description
        {57992, 0xe80b, 0xe80b, "globe (web page)"},               // public
        {58058, 0xe3f4, 0xe3f4, "image"},                          // image
        {58098, 0xe241, 0xe241, "bulleted list (steps)"},          // format_list_bulleted
        {58124, 0xe8b6, 0xe8b6, "magnifying glass (search)"},      // search
        {58142, 0xe24a, 0xe24a, "math operations (factor)"},       // functions
        {58286, 0xe3c9, 0xe3c9, "pencil (rename)"},                // edit
        {58290, 0xe745, 0xe745, "pencil on a line (write)"},       // edit_note
        {58324, 0xe145, 0xe145, "plus (new)"},                     // add
        {58338, 0xf10d, 0xf10d, "push pin"},                       // push_pin
        {58344, 0xe8fd, 0xe887, "question"},                       // help_outline / help
        {58364, 0xeb9b, 0xeb9b, "rocket (agent mode)"},            // rocket_launch
        {58380, 0xe8e8, 0xe8e8, "shield with a check (risk)"},     // verified_user
        {58474, 0xe83a, 0xe838, "star (watchlist)"},               // star_border / star
        {58478, 0xef71, 0xef71, "stop in a circle"},               // stop_circle
        {58480, 0xea12, 0xea12, "storefront (market)"},            // storefront
        {58492, 0xe8e1, 0xe8e1, "target (selection)"},             // track_changes
        {58494, 0xeb8e, 0xeb8e, "terminal"},                       // terminal
        {58534, 0xe92e, 0xe872, "trash can (delete)"},             // delete_outline / delete
        {58542, 0xe8e5, 0xe8e5, "trend up (trading)"},             // trending_up
        {58594, 0xe001, 0xe000, "warning sign in a circle"},       // error_outline / error
        {58614, 0xe5cd, 0xe5cd, "cross (cancel, close)"},          // close
        {58616, 0xe888, 0xe5c9, "cross in a circle (clear)"},      // highlight_off / cancel
        {58680, 0xea5f, 0xea5f, "calculator (quantitative)"},      // calculate
        {58702, 0xeaf9, 0xeaf9, "yuan sign (stock)"},              // currency_yuan
        {58836, 0xe869, 0xe869, "wrench (tool)"},                  // build
        {58920, 0xe9e4, 0xe9e4, "gauge (attribution)"},            // speed
        {58988, 0xe863, 0xe863, "spinner (running)"},              // autorenew
        {59004, 0xe97a, 0xe97a, "tree structure (automation)"},    // account_tree
        {59018, 0xe850, 0xe850, "wallet (recharge)"},              // account_balance_wallet
        {59042, 0xe65f, 0xe65f, "sparkle (default agent)"},        // auto_awesome
        {59138, 0xe415, 0xe415, "PDF file"},                       // picture_as_pdf
        {59214, 0xea4a, 0xea4a, "brain (thinking, deep mode)"},    // psychology
        {59216, 0xeaf6, 0xeaf6, "scales (portfolio)"},             // balance
        {59234, 0xf06c, 0xf06c, "robot (agent)"},                  // smart_toy
        {60058, 0xe176, 0xe176, "sine wave (capital flow)"},       // waves
        {60076, 0xe268, 0xe268, "scatter chart (technical)"},      // scatter_plot
        {60124, 0xe6b1, 0xe6b1, "checked list (to-dos)"},          // checklist
        {60248, 0xe9f4, 0xe9f4, "graph of nodes (orchestrator)"},  // hub
    };
    // The rows are in ascending code-point order, but lookups do not rely on that, because find()
    // goes through the hash.
    return entries;
}

const Entry *find(int codePoint) {
    // Maps each code point to its row number and is built from table() on the first find(); if a
    // code point were listed twice, insert would keep the later row.
    static const QHash<int, int> index = [] {
        QHash<int, int> byCodePoint;
        const QList<Entry> &entries = table();
        for (int i = 0; i < entries.size(); ++i) byCodePoint.insert(entries[i].codePoint, i);
        return byCodePoint;
    }();
    const auto it = index.constFind(codePoint);
    // The pointer refers into the static table and stays valid for the rest of the run; an
    // unlisted code point, e.g. 1, gives nullptr.
    return it == index.constEnd() ? nullptr : &table()[*it];
}

QString glyph(int codePoint, bool filled) {
    const Entry *entry = find(codePoint);
    // An unknown code point yields an empty string, so a caller draws nothing rather than a wrong
    // glyph.
    if (!entry) return {};
    // Every glyph in the table fits in one UTF-16 unit, so the result is one character long;
    // glyph(58474, true) gives 0xe838 and glyph(58474) gives 0xe83a.
    return QString(QChar(filled ? entry->filled : entry->regular));
}

}  // namespace AppIcons
