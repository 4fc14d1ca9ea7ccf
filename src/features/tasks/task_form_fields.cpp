#include "features/tasks/task_form_fields.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/task_palette.h"
#include "features/tasks/task_row_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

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
    child->setParent(this);
    col->addWidget(child);
}

void TaskFormField::setError(const std::optional<QString> &error) {
    error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value());
}

QString TaskFormField::errorText() const {
    return error_->isVisible() ? error_->text() : QString();
}

// ---- field box ----

TaskFieldBox::TaskFieldBox(char16_t glyph, const QString &placeholder, QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), placeholder_(placeholder) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(kHeight);
}

void TaskFieldBox::setValue(const QString &value) {
    value_ = value;
    update();
}

void TaskFieldBox::setTrailing(QWidget *trailing) {
    trailing_ = trailing;
    trailing_->setParent(this);
}

void TaskFieldBox::resizeEvent(QResizeEvent *) {
    if (trailing_) trailing_->move(width() - trailing_->width() - 10, (height() - trailing_->height()) / 2);
}

void TaskFieldBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = AppTheme::of(this);
    p.setPen(QPen(theme.divider, 1));
    p.setBrush(theme.inputFill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.setFont(AppFonts::icons(16));
    p.setPen(isEnabled() ? AppColors::textTertiary(this) : theme.disabledButtonText);
    p.drawText(QRect(12, 0, 18, height()), Qt::AlignCenter, AppIcons::named(glyph_));
    p.setFont(AppFonts::ui(AppFonts::Size::body));
    p.setPen(value_.isEmpty() ? theme.inputHint : isEnabled() ? theme.textMain : theme.disabledButtonText);
    p.drawText(rect().adjusted(38, 0, -30, 0), Qt::AlignVCenter | Qt::AlignLeft,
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
    QComboBox::paintEvent(event);
    QPainter p(this);
    p.setFont(AppFonts::icons(20));
    p.setPen(isEnabled() ? AppColors::textTertiary(this) : AppColors::textQuaternary(this));
    p.drawText(QRect(width() - 34, 0, 28, height()), Qt::AlignCenter, AppIcons::named(TaskGlyphs::kCaretDown));
}

// ---- choice mark ----

TaskChoiceMark::TaskChoiceMark(const QString &label, bool round, QWidget *parent)
    : QAbstractButton(parent), round_(round) {
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QSize TaskChoiceMark::sizeHint() const {
    const int w =
        text().isEmpty() ? 18 : 18 + 8 + QFontMetrics(AppFonts::ui(AppFonts::Size::body)).horizontalAdvance(text());
    return {w, 24};
}

void TaskChoiceMark::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF mark(1, (height() - 16) / 2.0, 16, 16);
    const QColor accent = isEnabled() ? TaskPalette::running() : AppColors::textQuaternary(this);
    if (round_) {
        p.setPen(QPen(isChecked() ? accent : AppColors::textQuaternary(this), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(mark.adjusted(0.75, 0.75, -0.75, -0.75));
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawEllipse(mark.adjusted(4, 4, -4, -4));
        }
    } else if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(mark, 4, 4);
        p.setFont(AppFonts::icons(14));
        p.setPen(AppColors::onPrimaryFill(this));
        p.drawText(mark, Qt::AlignCenter, AppIcons::named(TaskGlyphs::kCheck));
    } else {
        p.setPen(QPen(AppColors::textQuaternary(this), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(mark.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
    if (!text().isEmpty()) {
        p.setFont(AppFonts::ui(AppFonts::Size::body));
        p.setPen(isEnabled() ? AppColors::textPrimary(this) : AppColors::textTertiary(this));
        p.drawText(rect().adjusted(26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}
