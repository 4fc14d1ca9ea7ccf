/*
 * Builds the widgets of the cron-task form, all sized and coloured from the task palette for the
 * widget's current brightness. A TaskFormField wraps any one of the others: it puts a label, a red
 * required mark and an inline error above the child it takes over. TaskFieldBox is a button
 * painted like a field, showing an icon and either its value or its placeholder, with an optional
 * widget pinned inside its right end. TaskComboBox shares the field height and draws the theme
 * caret over Qt's box. TaskChoiceMark paints a radio dot or a ticked box beside its label.
 */
#include "features/tasks/task_form_fields.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/field_frame.h"
#include "features/tasks/task_row_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

// Each form text is a StyledText in the UI font at the given size and weight; the colour token is
// moved into it.
StyledText *taskFormText(const QString &t, qreal size, ColorToken color, QWidget *parent, int weight) {
    return new StyledText(t, AppFonts::ui(size, weight), std::move(color), parent);
}

// ---- field frame ----

TaskFormField::TaskFormField(const QString &label, QWidget *child, QWidget *parent) : QWidget(parent), child_(child) {
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(0);
    // The label and the " *" keep the width of their text (fixed horizontal policy). This keeps
    // the mark against the label and starts the error 10 px after it, while the stretch takes the
    // rest of the row.
    for (StyledText *t :
         {taskFormText(label, AppFonts::Size::body, tokenOf(&AppColors::textPrimary), this, AppFonts::kMedium),
          taskFormText(QStringLiteral(" *"), AppFonts::Size::body, taskFailedRed(), this, AppFonts::kMedium)}) {
        t->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        head->addWidget(t);
    }
    error_ = taskFormText(QString(), AppFonts::Size::caption, taskFailedRed(), this);
    error_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    head->addSpacing(10);
    head->addWidget(error_);
    head->addStretch(1);
    col->addLayout(head);
    // The child is reparented to this frame whatever parent it came with, so the frame owns it
    // from here on.
    child->setParent(this);
    col->addWidget(child);
}

void TaskFormField::setError(const std::optional<QString> &error) {
    // An optional that holds an empty string leaves the error visible but blank; only nullopt
    // hides it.
    error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value());
}

// isVisible() also depends on the ancestors. While the form itself is hidden, this returns empty
// even when an error is set.
QString TaskFormField::errorText() const {
    return error_->isVisible() ? error_->text() : QString();
}

// ---- field box ----

TaskFieldBox::TaskFieldBox(char16_t glyph, const QString &placeholder, QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), placeholder_(placeholder) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The height is fixed at kHeight, the same constant TaskComboBox uses, so field boxes and
    // drop-downs line up in the form.
    setFixedHeight(kHeight);
}

// An empty value brings back the placeholder on the repaint that update() schedules.
void TaskFieldBox::setValue(const QString &value) {
    value_ = value;
    update();
}

// The widget is only reparented here. Its position is set in resizeEvent, so it reaches the right
// end from the box's next resize on.
void TaskFieldBox::setTrailing(QWidget *trailing) {
    trailing_ = trailing;
    trailing_->setParent(this);
}

QSize TaskFieldBox::sizeHint() const {
    const auto s = TaskPalette::FieldBoxStyle::of(AppTheme::brightnessOf(this));
    return {s.width, s.height};
}

void TaskFieldBox::resizeEvent(QResizeEvent *) {
    const int right = TaskPalette::FieldBoxStyle::of(AppTheme::brightnessOf(this)).trailingRight;
    // The trailing widget is centred vertically and kept trailingRight from the right edge. For
    // example, a width of 300, a trailing widget 24 wide and trailingRight 8 give x = 268.
    if (trailing_) trailing_->move(width() - trailing_->width() - right, (height() - trailing_->height()) / 2);
}

void TaskFieldBox::paintEvent(QPaintEvent *) {
    const auto s = TaskPalette::FieldBoxStyle::of(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFieldFrame(p, QRectF(rect()), s.frame);
    p.setFont(AppFonts::icons(s.iconSize));
    // A disabled box greys the icon and the value. An empty value uses the placeholder colour
    // whether or not the box is enabled.
    p.setPen(isEnabled() ? s.icon : s.disabled);
    p.drawText(QRect(s.iconLeft, 0, s.iconWidth, height()), Qt::AlignCenter, AppIcons::named(glyph_));
    p.setFont(AppFonts::ui(s.fontSize));
    p.setPen(value_.isEmpty() ? s.placeholder : isEnabled() ? s.text : s.disabled);
    p.drawText(rect().adjusted(s.textLeft, 0, -s.textRight, 0), Qt::AlignVCenter | Qt::AlignLeft,
               value_.isEmpty() ? placeholder_ : value_);
}

// ---- drop-down ----

TaskComboBox::TaskComboBox(QWidget *parent) : QComboBox(parent) {
    // The list drops from the box (above it near the screen's bottom) at the height of all its
    // rows: laid over the box around the chosen row, a styled box's list came out a little lower
    // than its rows and cut the last one behind a scroll arrow.
    setStyleSheet(QStringLiteral(
        "QComboBox { padding-right: 36px; combobox-popup: 0; } QComboBox::drop-down { border: none; width: 32px; }"
        " QComboBox::down-arrow { image: none; width: 0; height: 0; }"
        " QAbstractItemView { padding: 4px 0px; outline: 0px; }"
        " QAbstractItemView::item { min-height: 32px; border: 0px; padding: 0px 12px; }"
        " QAbstractItemView::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
    // Rows drawn by the style sheet (the combo box's own delegate ignores the rows' padding).
    setItemDelegate(new QStyledItemDelegate(this));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(TaskFieldBox::kHeight);
}

void TaskComboBox::paintEvent(QPaintEvent *event) {
    // Qt paints the styled box first, with its arrow blanked by the style sheet's zero-size image.
    // The theme caret is then drawn on top, starting caretRight from the right edge.
    QComboBox::paintEvent(event);
    const auto s = TaskPalette::ComboBoxStyle::of(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setFont(AppFonts::icons(s.caretSize));
    p.setPen(isEnabled() ? s.caret : s.disabled);
    p.drawText(QRect(width() - s.caretRight, 0, s.caretWidth, height()), Qt::AlignCenter,
               AppIcons::named(TaskGlyphs::kCaretDown));
}

// ---- choice mark ----

TaskChoiceMark::TaskChoiceMark(const QString &label, bool round, QWidget *parent)
    : QAbstractButton(parent), round_(round) {
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

// The width is the mark's room plus, when there is a label, the gap and the label's advance in the
// label font. For example, markRoom 24, labelGap 8 and a label 40 px wide give 72.
QSize TaskChoiceMark::sizeHint() const {
    const auto s = TaskPalette::ChoiceMarkStyle::of(AppTheme::brightnessOf(this));
    const int label =
        text().isEmpty() ? 0 : s.labelGap + QFontMetrics(AppFonts::ui(s.labelSize)).horizontalAdvance(text());
    return {s.markRoom + label, s.height};
}

void TaskChoiceMark::paintEvent(QPaintEvent *) {
    const auto s = TaskPalette::ChoiceMarkStyle::of(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The mark is a square of markSize at markLeft, centred vertically in the widget.
    const QRectF mark(s.markLeft, (height() - s.markSize) / 2.0, s.markSize, s.markSize);
    const QColor accent = isEnabled() ? s.accent : s.accentDisabled;
    // The outline is inset by half the pen width so that the stroked ring stays inside the mark's
    // square instead of spilling half its width outside.
    const qreal half = s.ringWidth / 2;
    const QRectF outline = mark.adjusted(half, half, -half, -half);
    // A round mark is a ring, in the accent colour when checked, plus an inner dot inset by
    // dotInset. A square mark is a filled accent box with a tick when checked, or a bare ring when
    // not.
    if (round_) {
        p.setPen(QPen(isChecked() ? accent : s.ring, s.ringWidth));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(outline);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawEllipse(mark.adjusted(s.dotInset, s.dotInset, -s.dotInset, -s.dotInset));
        }
    } else if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(mark, s.boxRadius, s.boxRadius);
        p.setFont(AppFonts::icons(s.tickSize));
        p.setPen(s.tick);
        p.drawText(mark, Qt::AlignCenter, AppIcons::named(TaskGlyphs::kCheck));
    } else {
        p.setPen(QPen(s.ring, s.ringWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(outline, s.boxRadius, s.boxRadius);
    }
    if (!text().isEmpty()) {
        p.setFont(AppFonts::ui(s.labelSize));
        p.setPen(isEnabled() ? s.label : s.labelDisabled);
        // The label starts after markRoom plus labelGap, the same sum that sizeHint reserves for
        // it.
        p.drawText(rect().adjusted(s.markRoom + s.labelGap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}
