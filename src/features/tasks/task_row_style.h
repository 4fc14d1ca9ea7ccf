#pragma once

// How task rows look: the status and source tables, the glyphs, and the colours and fonts of one
// brightness, built once per paint.

#include "data/models/task_models.h"
#include "design/theme/app_theme.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/color_token.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

namespace TaskGlyphs {
inline constexpr char16_t kPending = 0xe8b5;       // schedule
inline constexpr char16_t kRunning = 0xe863;       // autorenew
inline constexpr char16_t kDone = 0xe86c;          // check_circle
inline constexpr char16_t kStopped = 0xe888;       // highlight_off: failed and canceled
inline constexpr char16_t kCaretDown = 0xe5cf;     // expand_more
inline constexpr char16_t kCaretRight = 0xe5cc;    // chevron_right
inline constexpr char16_t kShowChildren = 0xe8ef;  // view_list
inline constexpr char16_t kHideChildren = 0xe5ce;  // expand_less
inline constexpr char16_t kRerun = 0xe5d5;         // refresh
inline constexpr char16_t kReport = 0xe873;        // description
inline constexpr char16_t kExport = 0xf090;        // download
inline constexpr char16_t kDetail = 0xe88f;        // info_outline
inline constexpr char16_t kDelete = 0xe92e;        // delete_outline
inline constexpr char16_t kSearch = 0xe8b6;
inline constexpr char16_t kClear = 0xe5c9;  // cancel
inline constexpr char16_t kAdd = 0xe145;
inline constexpr char16_t kNotice = 0xe88e;   // info
inline constexpr char16_t kEmpty = 0xe85d;    // assignment
inline constexpr char16_t kNoMatch = 0xe8b6;  // search
inline constexpr char16_t kWarning = 0xe002;
inline constexpr char16_t kClock = 0xe8b5;     // schedule
inline constexpr char16_t kCalendar = 0xe916;  // date_range
inline constexpr char16_t kClose = 0xe5cd;
inline constexpr char16_t kCheck = 0xe5ca;
inline constexpr char16_t kCreditShort = 0xe000;  // error
inline constexpr char16_t kNoStocks = 0xe8cc;     // shopping_cart: nothing picked yet
inline constexpr char16_t kStockPicker = 0xe6e1;  // show_chart
inline constexpr char16_t kNoTemplates = 0xe2c7;  // folder_open
}  // namespace TaskGlyphs

// The red of failed badges, errors and delete actions, read when drawn.
inline ColorToken taskFailedRed() {
    return [](const QWidget *) { return TaskPalette::failed(); };
}

struct StatusConfig {
    QString label;
    QColor color;
    QColor background;
    char16_t icon;
};
StatusConfig statusConfig(TaskStatus status, Brightness b);

struct SourceConfig {
    QString label;
    QColor color;
    QColor background;
};
SourceConfig sourceConfig(TaskSource source, Brightness b);

struct TaskRowStyle {
    QColor cardFill, cardBorder, childFill, stripe, divider;
    QColor rootName, childName, metaLabel, metaValue;
    QColor action, actionBlue, actionRed, actionHover, caret;
    QColor chainInk, chainFill, codeInk, codeFill;
    QColor link, footer;
    QFont rootNameFont, childNameFont, tagFont, codeFont, metaFont, metaValueFont, actionFont, badgeFont;

    // A group's card, groupGap above the next, its content pad in after the blue stripe. The root
    // block: top padding, the first line, the meta line, a divider, the action bar, bottom padding;
    // a child block, childIndent further in, the same with its own spacing, childSpacing apart.
    int groupGap = 12, pad = 16, childIndent = 24, stripeWidth = 3, footerHeight = 44;
    qreal radius = 12, borderWidth = 1, childRadius = 8;
    int top = 14, line1 = 24, gap1 = 8, line2 = 18, gap2 = 12, dividerHeight = 1, gap3 = 6, bar = 28, bottom = 10;
    int childPad = 12, childTop = 10, childLine1 = 22, childGap1 = 6, childGap2 = 8, childGap3 = 4;
    int childBottom = 10, childSpacing = 8, cardBottom = 12;
    // An action button: the glyph buttonPad in, the label buttonGap after it; buttonSpacing apart.
    int buttonHeight = 26, buttonPad = 8, buttonIcon = 14, buttonGap = 4, buttonSpacing = 4;
    qreal buttonRadius = 6;
    int linkPadding = 24, linkInsetV = 8;  // the footer's "加载更多" link
    // The first line: the caret (its tap area caretLead wider to the left and caretSlack in all),
    // the tags tagGap apart, the name ending nameGap before the status badge; all lineDrop low.
    int caretWidth = 18, caretShift = 2, caretGap = 4, caretLead = 4, caretSlack = 6;
    qreal caretSize = 18;
    int tagHeight = 18, tagPad = 6, tagGap = 6, nameGap = 8, lineDrop = 1;
    qreal tagRadius = 4;
    int metaLabelGap = 6, metaItemGap = 20;
    int rootHeight() const { return top + line1 + gap1 + line2 + gap2 + dividerHeight + gap3 + bar + bottom; }

    static TaskRowStyle of(Brightness b);
};

// The status chip: the icon and the label in the status colour on its background.
inline constexpr int kStatusBadgeHeight = TaskPalette::statusBadge().height;
int statusBadgeWidth(const StatusConfig &config, const QFont &font);
void paintStatusBadge(QPainter *painter, const QRect &rect, const StatusConfig &config, const QFont &font);

// The chip as a widget of its own (the detail drawer shows one).
class TaskStatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit TaskStatusBadge(TaskStatus status, QWidget *parent = nullptr);
    void setStatus(TaskStatus status);
    TaskStatus status() const { return status_; }
    QString label() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TaskStatus status_;
};
