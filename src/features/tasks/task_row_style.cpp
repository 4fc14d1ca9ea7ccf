/*
 * Maps task status and source to a label, colours and glyph, builds every row colour and font for
 * one brightness, and measures and paints the pill-shaped status badge. statusConfig feeds both
 * statusBadgeWidth and paintStatusBadge, so the measured width and the drawn content come from the
 * same label and badge style. TaskStatusBadge wraps these in a widget that reads the brightness
 * again on each paint, so a theme change only needs a repaint.
 */
#include "features/tasks/task_row_style.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/task_palette.h"

#include <QFontMetrics>
#include <QPainter>

// Success and completed share one entry, and failed and canceled share the stopped glyph; pending
// and canceled use the muted tertiary text colour, the others a fixed palette colour with its soft
// tint behind.
StatusConfig statusConfig(TaskStatus status, Brightness b) {
    const QColor muted = AppColors::textTertiary(b);
    switch (status) {
        case TaskStatus::pending:
            return {QStringLiteral("待执行"), muted, TaskPalette::soft(muted), TaskGlyphs::kPending};
        case TaskStatus::running:
            return {QStringLiteral("运行中"), TaskPalette::running(), TaskPalette::soft(TaskPalette::running()),
                    TaskGlyphs::kRunning};
        case TaskStatus::success:
        case TaskStatus::completed:
            return {QStringLiteral("已完成"), TaskPalette::done(), TaskPalette::soft(TaskPalette::done()),
                    TaskGlyphs::kDone};
        case TaskStatus::failed:
            return {QStringLiteral("失败"), TaskPalette::failed(), TaskPalette::soft(TaskPalette::failed()),
                    TaskGlyphs::kStopped};
        case TaskStatus::canceled:
            return {QStringLiteral("已取消"), muted, TaskPalette::soft(muted), TaskGlyphs::kStopped};
    }
    // Reached only for a value outside the listed enumerators, which then falls back to the
    // pending look.
    return {QStringLiteral("待执行"), muted, TaskPalette::soft(muted), TaskGlyphs::kPending};
}

// Any source other than cron is shown as manual; the manual tag uses secondary ink on a tint of
// the tertiary colour.
SourceConfig sourceConfig(TaskSource source, Brightness b) {
    if (source == TaskSource::cron)
        return {QStringLiteral("定时任务"), TaskPalette::cron(), TaskPalette::soft(TaskPalette::cron())};
    return {QStringLiteral("手动任务"), AppColors::textSecondary(b), TaskPalette::soft(AppColors::textTertiary(b))};
}

// Only colours and fonts depend on the brightness; every spacing field keeps its in-class default.
TaskRowStyle TaskRowStyle::of(Brightness b) {
    TaskRowStyle s;
    s.cardFill = AppColors::surface(b);
    s.cardBorder = AppColors::borderSubtle(b);
    s.childFill = TaskPalette::childFill(b);
    s.stripe = TaskPalette::running();
    s.divider = AppColors::borderSubtle(b);
    s.rootName = AppColors::textPrimary(b);
    s.childName = AppColors::textSecondary(b);
    s.metaLabel = AppColors::textTertiary(b);
    s.metaValue = AppColors::textSecondary(b);
    s.action = AppColors::textSecondary(b);
    s.actionBlue = TaskPalette::running();
    s.actionRed = TaskPalette::failed();
    s.actionHover = TaskPalette::actionHover(b);
    s.caret = AppColors::textTertiary(b);
    s.chainInk = TaskPalette::running();
    s.chainFill = TaskPalette::soft(TaskPalette::running());
    s.codeInk = AppColors::textSecondary(b);
    s.codeFill = TaskPalette::codeFill(b);
    s.link = TaskPalette::running();
    s.footer = AppColors::textTertiary(b);
    s.rootNameFont = AppFonts::ui(AppFonts::Size::body, AppFonts::kSemiBold);
    s.childNameFont = AppFonts::ui(AppFonts::Size::compact, AppFonts::kRegular);
    s.tagFont = AppFonts::ui(AppFonts::Size::micro, AppFonts::kMedium);
    s.codeFont = AppFonts::number(AppFonts::Size::micro, AppFonts::kMedium);
    s.metaFont = AppFonts::ui(AppFonts::Size::caption);
    s.metaValueFont = AppFonts::ui(AppFonts::Size::caption, AppFonts::kMedium);
    s.actionFont = AppFonts::ui(AppFonts::Size::caption, AppFonts::kMedium);
    s.badgeFont = AppFonts::ui(AppFonts::Size::tiny, AppFonts::kMedium);
    return s;
}

// Padding on both sides, around the icon, the gap and the label's advance in the given font; the
// height is fixed separately by kStatusBadgeHeight.
int statusBadgeWidth(const StatusConfig &config, const QFont &font) {
    constexpr TaskPalette::StatusBadgeStyle s = TaskPalette::statusBadge();
    return s.padding + s.iconSize + s.gap + QFontMetrics(font).horizontalAdvance(config.label) + s.padding;
}

void paintStatusBadge(QPainter *p, const QRect &r, const StatusConfig &c, const QFont &font) {
    constexpr TaskPalette::StatusBadgeStyle s = TaskPalette::statusBadge();
    // save and restore return the caller's pen, brush, font and hints unchanged to the row painter
    // that draws around the badge.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(c.background);
    // A corner radius of half the height turns both ends into full semicircles.
    p->drawRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
    p->setPen(c.color);
    p->setFont(AppFonts::icons(s.iconSize));
    // The icon is centred in a box iconSize wide after the left padding, in the icon font at that
    // size.
    p->drawText(QRectF(r.left() + s.padding, r.top(), s.iconSize, r.height()), Qt::AlignCenter, QString(QChar(c.icon)));
    p->setFont(font);
    p->drawText(QRect(r.left() + s.padding + s.iconSize + s.gap, r.top(), r.width(), r.height()),
                Qt::AlignVCenter | Qt::AlignLeft, c.label);
    p->restore();
}

TaskStatusBadge::TaskStatusBadge(TaskStatus status, QWidget *parent) : QWidget(parent), status_(status) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TaskStatusBadge::setStatus(TaskStatus status) {
    status_ = status;
    // The width depends on the label, so the layout must query the size hint again as well as
    // repaint.
    updateGeometry();
    update();
}

QString TaskStatusBadge::label() const {
    return statusConfig(status_, AppTheme::brightnessOf(this)).label;
}

QSize TaskStatusBadge::sizeHint() const {
    const TaskRowStyle style = TaskRowStyle::of(AppTheme::brightnessOf(this));
    // Labels do not vary with brightness, so measuring the light config gives the same width as
    // the current one; only the font comes from the current style.
    return {statusBadgeWidth(statusConfig(status_, Brightness::light), style.badgeFont), kStatusBadgeHeight};
}

void TaskStatusBadge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const Brightness b = AppTheme::brightnessOf(this);
    paintStatusBadge(&p, rect(), statusConfig(status_, b), TaskRowStyle::of(b).badgeFont);
}
