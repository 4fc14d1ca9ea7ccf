/*
 * Paints the task list's rows and maps clicks and hover back to them, all from one layout
 * computation. layout turns an entry into rectangles: the card, the root block, each shown child
 * block, the caret and a flat list of action buttons. hitTest, sizeHint and paint each call it
 * afresh with the same style, so what is drawn and what is hit agree. A row is either the paging
 * footer or a group card whose height grows with its expanded children. Hover is stored through
 * setHover as a row plus an index into that button list.
 */
#include "features/tasks/task_tree_delegate.h"

#include "design/tokens/app_fonts.h"
#include "features/tasks/task_report_export.h"
#include "features/tasks/task_rules.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

int taskTreeDelegateContentLeft(const TaskRowStyle &style) {
    return style.pad + style.stripeWidth;
}

// A child gets an action bar only when it would have a button in it: rerun whenever it is neither
// running nor pending, delete when mayDelete. layout and paint both use this test, so height, bar
// and divider agree.
bool childHasActions(const TaskItem &t, bool mayDelete) {
    return mayDelete || (t.status != TaskStatus::running && t.status != TaskStatus::pending);
}

// Stacks the child's parts top to bottom. Without actions, the divider and bar rows are left out,
// so the block is shorter.
int childHeight(const TaskItem &t, bool mayDelete, const TaskRowStyle &style) {
    int h = style.childTop + style.childLine1 + style.childGap1 + style.line2;
    if (childHasActions(t, mayDelete)) h += style.childGap2 + style.dividerHeight + style.childGap3 + style.bar;
    return h + style.childBottom;
}

// Matches drawButton's own arrangement: padding, icon, gap, label, padding.
int buttonWidth(const QString &label, const TaskRowStyle &style) {
    return style.buttonPad + style.buttonIcon + style.buttonGap +
           QFontMetrics(style.actionFont).horizontalAdvance(label) + style.buttonPad;
}

// Lays buttons out in a bar: `left` from its left edge, `right` ending at its right edge.
void placeBar(QList<RowButton> &out, QList<RowButton> left, QList<RowButton> right, const QRect &bar,
              const TaskRowStyle &style) {
    // Buttons are centred vertically in the bar.
    const int y = bar.top() + (bar.height() - style.buttonHeight) / 2;
    int x = bar.left() - style.buttonPad;  // the first label lines up with the text above
    for (RowButton &b : left) {
        const int w = buttonWidth(b.label, style);
        b.rect = QRect(x, y, w, style.buttonHeight);
        x += w + style.buttonSpacing;
        out.append(b);
    }
    // Right buttons are laid out from the last one leftwards, mirroring the left side. The outer
    // pad pushes the last button past the bar, so its content ends at the bar's edge. prepend
    // restores left-to-right order, which matters because hover is tracked by index into this
    // list.
    int r = bar.right() + 1 + style.buttonPad;
    QList<RowButton> placed;
    for (auto it = right.rbegin(); it != right.rend(); ++it) {
        const int w = buttonWidth(it->label, style);
        it->rect = QRect(r - w, y, w, style.buttonHeight);
        r -= w + style.buttonSpacing;
        placed.prepend(*it);
    }
    out.append(placed);
}

void taskTreeDelegateDrawGlyph(QPainter *p, const QRectF &r, char16_t glyph, qreal size, const QColor &ink) {
    p->setFont(AppFonts::icons(size));
    p->setPen(ink);
    p->drawText(r, Qt::AlignCenter, QString(QChar(glyph)));
}

// A rounded label; returns its width.
int drawTag(QPainter *p, int x, int centerY, const QString &text, const QFont &font, const QColor &ink,
            const QColor &fill, const TaskRowStyle &style) {
    // The tag is as wide as its text plus tagPad on each side, and is centred on centerY.
    const int w = QFontMetrics(font).horizontalAdvance(text) + 2 * style.tagPad;
    const QRectF r(x, centerY - style.tagHeight / 2.0, w, style.tagHeight);
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawRoundedRect(r, style.tagRadius, style.tagRadius);
    p->setFont(font);
    p->setPen(ink);
    p->drawText(r, Qt::AlignCenter, text);
    return w;
}

// The first line: caret, source, code, chain link, name, status badge.
void drawFirstLine(QPainter *p, const QRect &line, const TaskItem &t, bool root, bool hasChildren, bool expanded,
                   const TaskRowStyle &style, Brightness b) {
    int x = line.left();
    const int cy = line.center().y() + style.lineDrop;
    // Only a root with children gets a caret, nudged left by caretShift.
    if (root && hasChildren) {
        taskTreeDelegateDrawGlyph(p, QRectF(x - style.caretShift, line.top(), style.caretWidth, line.height()),
                                  expanded ? TaskGlyphs::kCaretDown : TaskGlyphs::kCaretRight, style.caretSize,
                                  style.caret);
        x += style.caretWidth + style.caretGap;
    }
    const SourceConfig source = sourceConfig(t.taskSource, b);
    x += drawTag(p, x, cy, source.label, style.tagFont, source.color, source.background, style) + style.tagGap;
    if (t.taskCode)
        x +=
            drawTag(p, x, cy, QStringLiteral("#") + *t.taskCode, style.codeFont, style.codeInk, style.codeFill, style) +
            style.tagGap;
    // A chain tag shows only for a chainIndex above 0.
    if (t.chainIndex.value_or(0) > 0)
        x += drawTag(p, x, cy, QStringLiteral("链式%1").arg(*t.chainIndex), style.tagFont, style.chainInk,
                     style.chainFill, style) +
             style.tagGap;

    // The badge is placed before the name so the name knows where it must stop. The name gets the
    // room between the tags and the badge, elided, and is skipped when no room is left.
    const StatusConfig status = statusConfig(t.status, b);
    const int bw = statusBadgeWidth(status, style.badgeFont);
    const QRect badge(line.right() + 1 - bw, cy - kStatusBadgeHeight / 2, bw, kStatusBadgeHeight);
    paintStatusBadge(p, badge, status, style.badgeFont);

    const QFont &font = root ? style.rootNameFont : style.childNameFont;
    const int nameRight = badge.left() - style.nameGap;
    if (nameRight > x) {
        p->setFont(font);
        p->setPen(root ? style.rootName : style.childName);
        const QString name = QFontMetrics(font).elidedText(t.taskName, Qt::ElideRight, nameRight - x);
        p->drawText(QRect(x, line.top(), nameRight - x, line.height()), Qt::AlignVCenter | Qt::AlignLeft, name);
    }
}

void drawMeta(QPainter *p, const QRect &line, const TaskItem &t, bool root, const TaskRowStyle &style) {
    QList<QPair<QString, QString>> items{{QStringLiteral("开始"), formatTaskTime(t.startTime)},
                                         {QStringLiteral("结束"), formatTaskTime(t.endTime)}};
    // The cron id appears only on a root that has one.
    if (root && t.cronTaskId) items.append({QStringLiteral("定时"), QStringLiteral("#%1").arg(*t.cronTaskId)});
    int x = line.left();
    const QFontMetrics lm(style.metaFont), vm(style.metaValueFont);
    for (const auto &[label, value] : items) {
        // Each step advances by the value's full width, not its elided one. After an elided value,
        // x is therefore past the right edge and this check ends the line.
        if (x >= line.right()) break;
        p->setFont(style.metaFont);
        p->setPen(style.metaLabel);
        p->drawText(QRect(x, line.top(), line.right() - x, line.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
        x += lm.horizontalAdvance(label) + style.metaLabelGap;
        p->setFont(style.metaValueFont);
        p->setPen(style.metaValue);
        const QString shown = vm.elidedText(value, Qt::ElideRight, qMax(0, line.right() - x));
        p->drawText(QRect(x, line.top(), line.right() - x, line.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        x += vm.horizontalAdvance(value) + style.metaItemGap;
    }
}

void drawButton(QPainter *p, const RowButton &b, bool hovered, const TaskRowStyle &style) {
    // Only the hovered button gets a background.
    if (hovered) {
        p->setPen(Qt::NoPen);
        p->setBrush(style.actionHover);
        p->drawRoundedRect(QRectF(b.rect), style.buttonRadius, style.buttonRadius);
    }
    // Icon first, inset by buttonPad, then the label after the icon and buttonGap, the same widths
    // buttonWidth adds up.
    taskTreeDelegateDrawGlyph(p,
                              QRectF(b.rect.left() + style.buttonPad, b.rect.top(), style.buttonIcon, b.rect.height()),
                              b.glyph, style.buttonIcon, b.ink);
    p->setFont(style.actionFont);
    p->setPen(b.ink);
    p->drawText(QRect(b.rect.left() + style.buttonPad + style.buttonIcon + style.buttonGap, b.rect.top(),
                      b.rect.width(), b.rect.height()),
                Qt::AlignVCenter | Qt::AlignLeft, b.label);
}

}  // namespace

TaskTreeDelegate::TaskTreeDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

GroupLayout TaskTreeDelegate::layout(const TaskTreeEntry &entry, int width, const TaskRowStyle &style) {
    GroupLayout l;
    // The footer is a fixed-height strip. Only a link footer gets a button, the loadMore one,
    // centred horizontally and inset vertically. paint relies on it being the only button, at
    // index 0.
    if (entry.isFooter) {
        l.height = style.footerHeight;
        l.card = QRect(0, 0, width, style.footerHeight);
        if (entry.footer.link) {
            const int w = QFontMetrics(style.actionFont).horizontalAdvance(entry.footer.text) + style.linkPadding;
            l.buttons.append(
                RowButton{RowAction::loadMore, -1,
                          QRect((width - w) / 2, style.linkInsetV, w, style.footerHeight - 2 * style.linkInsetV),
                          entry.footer.text, 0, style.link});
        }
        return l;
    }
    const bool hasChildren = entry.hasChildren();
    const int left = taskTreeDelegateContentLeft(style), right = width - style.pad;
    l.root = QRect(0, 0, width, style.rootHeight());
    // The caret's hit rect reaches caretLead left of the content and caretSlack past the glyph, a
    // larger target than the drawn caret.
    if (hasChildren)
        l.caret = QRect(left - style.caretLead, style.top, style.caretWidth + style.caretSlack, style.line1);

    QList<RowButton> rootLeft, rootRight;
    if (hasChildren) {
        rootLeft.append(RowButton{RowAction::toggle,
                                  -1,
                                  {},
                                  entry.expanded ? QStringLiteral("收起子任务") : QStringLiteral("查看子任务"),
                                  entry.expanded ? TaskGlyphs::kHideChildren : TaskGlyphs::kShowChildren,
                                  style.action});
    }
    rootRight.append(
        RowButton{RowAction::detail, -1, {}, QStringLiteral("详情"), TaskGlyphs::kDetail, style.actionBlue});
    rootRight.append(
        RowButton{RowAction::remove, -1, {}, QStringLiteral("删除"), TaskGlyphs::kDelete, style.actionRed});
    // The root's bar sits below the first line, the meta line and the divider, with their gaps.
    // paint draws the divider at the same offsets.
    const int barTop =
        style.top + style.line1 + style.gap1 + style.line2 + style.gap2 + style.dividerHeight + style.gap3;
    placeBar(l.buttons, rootLeft, rootRight, QRect(left, barTop, right - left, style.bar), style);

    int y = style.rootHeight();
    if (entry.expanded && hasChildren) {
        // Child blocks start childIndent in, less childPad, so their text, inset by childPad,
        // begins exactly childIndent past the root's text.
        const int blockLeft = left + style.childIndent - style.childPad;
        for (int i = 0; i < entry.group.children.size(); ++i) {
            const TaskItem &c = entry.group.children.at(i);
            // Compared against all siblings, so only the lowest chainIndex gets a delete button.
            const bool mayDelete = childMayDelete(c, entry.group.children);
            const QRect block(blockLeft, y, right - blockLeft, childHeight(c, mayDelete, style));
            l.children.append(block);
            if (childHasActions(c, mayDelete)) {
                QList<RowButton> cl, cr;
                if (c.status != TaskStatus::running && c.status != TaskStatus::pending)
                    cl.append(
                        RowButton{RowAction::rerun, i, {}, QStringLiteral("重跑"), TaskGlyphs::kRerun, style.action});
                if (c.status == TaskStatus::success || c.status == TaskStatus::completed) {
                    cl.append(RowButton{
                        RowAction::report, i, {}, QStringLiteral("报告"), TaskGlyphs::kReport, style.actionBlue});
                    // A PDF export of the row shows its progress in place of the label while it runs.
                    const std::optional<int> percent = entry.exportPercent(c.taskId);
                    cl.append(RowButton{RowAction::exportReport,
                                        i,
                                        {},
                                        percent ? report_export::progressText(*percent) : QStringLiteral("导出"),
                                        TaskGlyphs::kExport,
                                        style.actionBlue});
                }
                if (mayDelete)
                    cr.append(RowButton{
                        RowAction::remove, i, {}, QStringLiteral("删除"), TaskGlyphs::kDelete, style.actionRed});
                // Same offsets as paint's child divider, plus the divider's height and childGap3.
                const int cbar = block.top() + style.childTop + style.childLine1 + style.childGap1 + style.line2 +
                                 style.childGap2 + style.dividerHeight + style.childGap3;
                placeBar(l.buttons, cl, cr,
                         QRect(block.left() + style.childPad, cbar, block.width() - 2 * style.childPad, style.bar),
                         style);
            }
            // Each child adds its height and childSpacing; after the last one, that spacing is
            // swapped for cardBottom. Example: rootHeight 100, one child of 80, spacing 8,
            // cardBottom 12. y becomes 188, then 192, which is the card's height.
            y = block.bottom() + 1 + style.childSpacing;
        }
        y += style.cardBottom - style.childSpacing;
    }
    l.card = QRect(0, 0, width, y);
    // groupGap lies outside the card, so it shows as space between cards.
    l.height = y + style.groupGap;
    return l;
}

TaskTreeDelegate::Hit TaskTreeDelegate::hitTest(const TaskTreeEntry &entry, int width, const QPoint &pos,
                                                const TaskRowStyle &style) {
    // The layout is rebuilt for every test, so it matches the current expansion and export labels.
    const GroupLayout l = layout(entry, width, style);
    Hit hit;
    // Buttons are tested before the caret and the root block, so a button wins where they overlap.
    for (const RowButton &b : l.buttons) {
        if (b.rect.contains(pos)) {
            hit.button = b;
            return hit;
        }
    }
    if (!l.caret.isEmpty() && l.caret.contains(pos)) {
        // A caret hit is reported as a toggle button carrying the caret rect.
        hit.button = RowButton{RowAction::toggle, -1, l.caret, {}, 0, {}};
        return hit;
    }
    // A point inside a child block but off its buttons yields neither a button nor onRoot.
    hit.onRoot = !entry.isFooter && l.root.contains(pos);
    return hit;
}

void TaskTreeDelegate::setHover(int row, int button) {
    hoverRow_ = row;
    hoverButton_ = button;
}

QSize TaskTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const TaskTreeModel *>(index.model());
    if (!model) return QStyledItemDelegate::sizeHint(option, index);
    // Heights do not depend on the width, so any width serves here.
    const GroupLayout l =
        layout(model->entry(index.row()), 600, TaskRowStyle::of(AppTheme::brightnessOf(option.widget)));
    // Width 1; only the height comes from the layout.
    return {1, l.height};
}

void TaskTreeDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const TaskTreeModel *>(index.model());
    if (!model) return;
    const TaskTreeEntry &entry = model->entry(index.row());
    const Brightness b = AppTheme::brightnessOf(option.widget);
    const TaskRowStyle style = TaskRowStyle::of(b);
    const GroupLayout l = layout(entry, option.rect.width(), style);

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    // Translating to the row's corner lets the layout's origin-based rects be used as they are.
    p->translate(option.rect.topLeft());
    // hoverButton_ counts only on the hovered row. It indexes l.buttons, the same order the loop
    // at the end draws them in.
    const int hovered = index.row() == hoverRow_ ? hoverButton_ : -1;

    if (entry.isFooter) {
        if (entry.footer.link) {
            const RowButton &btn = l.buttons.first();
            if (hovered == 0) {
                p->setPen(Qt::NoPen);
                p->setBrush(style.actionHover);
                p->drawRoundedRect(QRectF(btn.rect), style.buttonRadius, style.buttonRadius);
            }
            p->setFont(style.actionFont);
            p->setPen(style.link);
            p->drawText(btn.rect, Qt::AlignCenter, entry.footer.text);
        } else {
            p->setFont(style.metaFont);
            p->setPen(style.footer);
            p->drawText(l.card, Qt::AlignCenter, entry.footer.text);
        }
        p->restore();
        return;
    }

    // The card, with the blue stripe along the root's left edge.
    const QRectF card = QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, style.radius, style.radius);
    p->setPen(QPen(style.cardBorder, style.borderWidth));
    p->setBrush(style.cardFill);
    p->drawPath(cardPath);
    p->save();
    // Clipping to the rounded path makes the stripe follow the card's corner. The inner
    // save/restore drops the clip before the text is drawn.
    p->setClipPath(cardPath);
    // The stripe spans the root block only.
    p->fillRect(QRectF(0, 0, style.stripeWidth, l.root.height()), style.stripe);
    p->restore();

    const int left = taskTreeDelegateContentLeft(style), right = option.rect.width() - style.pad;
    const TaskItem &root = entry.group.root;
    drawFirstLine(p, QRect(left, style.top, right - left, style.line1), root, true, entry.hasChildren(), entry.expanded,
                  style, b);
    drawMeta(p, QRect(left, style.top + style.line1 + style.gap1, right - left, style.line2), root, true, style);
    const int divider = style.top + style.line1 + style.gap1 + style.line2 + style.gap2;
    p->fillRect(QRect(left, divider, right - left, style.dividerHeight), style.divider);

    // l.children is empty while collapsed. Its indexes line up with group.children because layout
    // appends them in order.
    for (int i = 0; i < l.children.size(); ++i) {
        const QRect block = l.children.at(i);
        const TaskItem &c = entry.group.children.at(i);
        p->setPen(Qt::NoPen);
        p->setBrush(style.childFill);
        p->drawRoundedRect(QRectF(block), style.childRadius, style.childRadius);
        const QRect inner = block.adjusted(style.childPad, 0, -style.childPad, 0);
        drawFirstLine(p, QRect(inner.left(), block.top() + style.childTop, inner.width(), style.childLine1), c, false,
                      false, false, style, b);
        drawMeta(p,
                 QRect(inner.left(), block.top() + style.childTop + style.childLine1 + style.childGap1, inner.width(),
                       style.line2),
                 c, false, style);
        // Same test as layout, so the divider shows only above an action bar.
        if (childHasActions(c, childMayDelete(c, entry.group.children))) {
            const int cdiv =
                block.top() + style.childTop + style.childLine1 + style.childGap1 + style.line2 + style.childGap2;
            p->fillRect(QRect(inner.left(), cdiv, inner.width(), style.dividerHeight), style.divider);
        }
    }
    // Buttons are drawn last, above the child blocks.
    for (int i = 0; i < l.buttons.size(); ++i) drawButton(p, l.buttons.at(i), i == hovered, style);
    p->restore();
}
