/*
 * Builds a rounded search box around a frameless QLineEdit, with an optional leading icon and a
 * clear button shown only while there is text. The widget paints its own border and fill, watches
 * the line edit's focus to switch the border, and applies the text colours again on palette
 * changes. User typing is forwarded as edited; text set by code goes through setTextSilently,
 * which emits nothing.
 */
#include "features/tasks/task_search_field.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/tasks/task_row_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

// ---- search field ----

TaskSearchField::TaskSearchField(bool withIcon, QWidget *parent, const QString &hint)
    : QWidget(parent), field_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("TaskSearchField"));
    auto *row = new QHBoxLayout(this);
    // The left margin is 12 with the icon and 14 without, so the text starts a little further in
    // when nothing precedes it.
    row->setContentsMargins(withIcon ? 12 : 14, 0, 10, 0);
    row->setSpacing(8);
    if (withIcon) {
        const int size = TaskPalette::searchField(AppTheme::brightnessOf(this)).iconSize;
        auto *icon = new IconView(AppIcons::named(TaskGlyphs::kSearch), size, tokenOf(&AppColors::textTertiary), this);
        icon->setFixedSize(size, size);
        row->addWidget(icon);
    }
    field_->setPlaceholderText(hint);
    field_->setFrame(false);
    field_->setFont(AppFonts::ui(AppFonts::Size::body));
    field_->setClearButtonEnabled(false);
    row->addWidget(field_, 1);
    clear_ = new StyledButton(
        ButtonStyles::glyph(AppIcons::named(TaskGlyphs::kClear), 16, ButtonStyles::toneOf(AppColors::textTertiary)),
        this);
    clear_->setObjectName(QStringLiteral("TaskSearchClear"));
    clear_->setVisible(false);
    row->addWidget(clear_);
    setFixedHeight(TaskPalette::searchField(AppTheme::brightnessOf(this)).height);
    // The filter lets this widget repaint its border when the line edit gains or loses focus,
    // since those focus events go to the child and not here.
    field_->installEventFilter(this);
    // QLineEdit emits textEdited only for user input and not for setText, so setTextSilently never
    // reaches edited.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) {
        clear_->setVisible(!text.isEmpty());
        Q_EMIT edited(text);
    });
    // The clear button only reports the tap; it neither empties the field nor hides itself,
    // leaving that to whoever handles clearRequested.
    connect(clear_, &QAbstractButton::clicked, this, &TaskSearchField::clearRequested);
    restyle();
}

void TaskSearchField::setTextSilently(const QString &text) {
    if (field_->text() != text) field_->setText(text);
    // The clear button's visibility is set here because textEdited, which drives it otherwise,
    // does not fire for setText.
    clear_->setVisible(!text.isEmpty());
}

void TaskSearchField::restyle() {
    // The field's text and hint follow the theme; its box is painted here.
    QPalette pal = field_->palette();
    pal.setColor(QPalette::Text, AppColors::textPrimary(this));
    pal.setColor(QPalette::PlaceholderText, AppColors::textTertiary(this));
    field_->setPalette(pal);
    // The transparent, borderless sheet lets the box drawn in paintEvent show through behind the
    // text.
    field_->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; margin: 0; color: %1; }")
            .arg(AppColors::textPrimary(this).name(QColor::HexArgb)));
}

bool TaskSearchField::eventFilter(QObject *watched, QEvent *event) {
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(watched, event);
}

void TaskSearchField::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange) restyle();
    QWidget::changeEvent(event);
}

void TaskSearchField::paintEvent(QPaintEvent *) {
    const TaskPalette::SearchFieldStyle s = TaskPalette::searchField(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = field_->hasFocus();
    // Only the border colour and width switch with focus; the fill stays the same.
    p.setPen(QPen(focused ? s.focusBorder : s.border, focused ? s.focusBorderWidth : s.borderWidth));
    p.setBrush(s.fill);
    // Inset by half the thicker border, so the box keeps its place when the focus changes.
    const qreal half = s.focusBorderWidth / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), s.radius, s.radius);
}
