/*
 * Small widgets of the task page: the search field, the notice strip, the loading spinner, the
 * empty state, and a factory for overlay scroll areas. Each paints its own box with QPainter,
 * using theme colours read at paint time, so a theme change shows on the next repaint. The search
 * field also repaints its border on focus changes and restyles its line edit on palette changes.
 * Callbacks are passed in when a widget is built, and an empty callback is skipped when its event
 * happens.
 */
#include "features/tasks/tasks_page_parts.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/tasks/task_row_style.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The round tile behind the empty state's icon.
class EmptyIcon : public QWidget {
public:
    explicit EmptyIcon(QWidget *parent) : QWidget(parent) { setFixedSize(64, 64); }
    // Which glyph the tile draws; TaskEmptyView::setFiltered changes it and repaints.
    char16_t glyph = TaskGlyphs::kEmpty;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::primarySoftFill(this));
        p.drawEllipse(rect());
        p.setFont(AppFonts::icons(30));
        p.setPen(TaskPalette::running());
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(glyph)));
    }
};

}  // namespace

// ---- search field ----

TaskSearchField::TaskSearchField(bool withIcon, std::function<void(const QString &)> onEdited,
                                 std::function<void()> onClear, QWidget *parent, const QString &hint)
    : QWidget(parent), field_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("TaskSearchField"));
    auto *row = new QHBoxLayout(this);
    // Without the leading icon, the text starts a little further in.
    row->setContentsMargins(withIcon ? 12 : 14, 0, 10, 0);
    row->setSpacing(8);
    if (withIcon) {
        auto *icon = new IconView(AppIcons::named(TaskGlyphs::kSearch), 18, tokenOf(&AppColors::textTertiary), this);
        icon->setFixedSize(18, 18);
        row->addWidget(icon);
    }
    field_->setPlaceholderText(hint);
    field_->setFrame(false);
    field_->setFont(AppFonts::ui(14));
    // The built-in clear button is off; the field's own clear button shows only while there is
    // text.
    field_->setClearButtonEnabled(false);
    row->addWidget(field_, 1);
    clear_ = new StyledButton(
        ButtonStyles::glyph(AppIcons::named(TaskGlyphs::kClear), 16, ButtonStyles::toneOf(AppColors::textTertiary)),
        this);
    clear_->setObjectName(QStringLiteral("TaskSearchClear"));
    clear_->setVisible(false);
    row->addWidget(clear_);
    setFixedHeight(40);
    // The filter lets the outer box repaint its border when the inner line edit gains or loses
    // focus.
    field_->installEventFilter(this);
    // textEdited fires only for user edits, never for setText, so setTextSilently does not call
    // back into onEdited.
    connect(field_, &QLineEdit::textEdited, this, [this, onEdited = std::move(onEdited)](const QString &text) {
        clear_->setVisible(!text.isEmpty());
        if (onEdited) onEdited(text);
    });
    connect(clear_, &QAbstractButton::clicked, this, [onClear = std::move(onClear)] {
        if (onClear) onClear();
    });
    restyle();
}

void TaskSearchField::setTextSilently(const QString &text) {
    // Skips setText when the text is unchanged, because setText would move the cursor of the field
    // being typed in.
    if (field_->text() != text) field_->setText(text);
    clear_->setVisible(!text.isEmpty());
}

void TaskSearchField::restyle() {
    // The field's text and hint follow the theme; its box is painted here.
    QPalette pal = field_->palette();
    pal.setColor(QPalette::Text, AppColors::textPrimary(this));
    pal.setColor(QPalette::PlaceholderText, AppColors::textTertiary(this));
    field_->setPalette(pal);
    // The transparent background lets the box painted in paintEvent show through, and the text
    // colour is set here as well as in the palette.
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
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = field_->hasFocus();
    // A focused field gets the accent border drawn 1.5 pixels wide instead of 1.
    p.setPen(QPen(focused ? AppColors::borderAccent(this) : AppColors::borderSubtle(this), focused ? 1.5 : 1));
    p.setBrush(AppColors::surface(this));
    // The inset is half the widest pen, so a 1.5-pixel border stays inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
}

// ---- notice strip ----

TaskNoticeStrip::TaskNoticeStrip(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TaskNoticeStrip"));
    setFixedHeight(36);
    // The drawn text is elided to fit, so the tooltip carries the whole text.
    setToolTip(kText);
}

void TaskNoticeStrip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Brightness b = AppTheme::brightnessOf(this);
    p.setPen(QPen(TaskPalette::noticeBorder(b), 1));
    p.setBrush(TaskPalette::noticeFill(b));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setPen(TaskPalette::noticeText(b));
    p.setFont(AppFonts::icons(16));
    p.drawText(QRect(12, 0, 18, height()), Qt::AlignCenter, AppIcons::named(TaskGlyphs::kNotice));
    const QFont font = AppFonts::ui(13);
    p.setFont(font);
    const int x = 36;
    // The text starts at x=36, after the icon drawn between 12 and 30, and keeps 12 pixels on the
    // right: a 400-pixel strip leaves 352 pixels for text.
    p.drawText(QRect(x, 0, width() - x - 12, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(kText, Qt::ElideRight, width() - x - 12));
}

// ---- loading ----

TaskLoadingView::TaskLoadingView(QWidget *parent, bool withText)
    : QWidget(parent), spin_(new QVariantAnimation(this)), withText_(withText) {
    setObjectName(QStringLiteral("TaskLoading"));
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(900);
    // A loop count of -1 repeats forever, one full turn every 900 ms, while the view is shown.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// The spinner runs only while visible, and hideEvent stops it.
void TaskLoadingView::showEvent(QShowEvent *) {
    spin_->start();
}
void TaskLoadingView::hideEvent(QHideEvent *) {
    spin_->stop();
}

void TaskLoadingView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With text, the arc sits at one third of the height to leave room for the label below it.
    const QPoint c(width() / 2, withText_ ? height() / 3 : height() / 2);
    p.setPen(QPen(TaskPalette::running(), 3, Qt::SolidLine, Qt::RoundCap));
    const qreal angle = spin_->currentValue().toDouble();
    // Qt measures angles in sixteenths of a degree, and a negative start turns clockwise: at 90
    // degrees the start is -1440, with a 270-degree arc leaving a gap of one quarter.
    p.drawArc(QRectF(c.x() - 14, c.y() - 14, 28, 28), int(-angle * 16), 270 * 16);
    if (!withText_) return;
    p.setPen(AppColors::textTertiary(this));
    p.setFont(AppFonts::ui(14));
    p.drawText(QRect(0, c.y() + 24, width(), 24), Qt::AlignCenter, QStringLiteral("加载中..."));
}

// ---- empty state ----

TaskEmptyView::TaskEmptyView(std::function<void()> onClearFilter, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TaskEmpty"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 48, 24, 24);
    col->setSpacing(0);
    icon_ = new EmptyIcon(this);
    col->addWidget(icon_, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    title_ = new StyledText(QString(), AppFonts::ui(16, AppFonts::kSemiBold), tokenOf(&AppColors::textPrimary), this);
    title_->setAlignment(Qt::AlignCenter);
    col->addWidget(title_);
    col->addSpacing(8);
    hint_ = new StyledText(QStringLiteral("点击「模版创建任务」发起第一个分析任务，任务将在此处统一管理"),
                           AppFonts::ui(13), tokenOf(&AppColors::textTertiary), this);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWrap(true);
    col->addWidget(hint_);
    clear_ = new StyledButton(TaskPalette::linkButton(), QStringLiteral("清除筛选条件"), this);
    clear_->setObjectName(QStringLiteral("TaskClearFilter"));
    col->addSpacing(4);
    col->addWidget(clear_, 0, Qt::AlignHCenter);
    col->addStretch(1);
    connect(clear_, &QAbstractButton::clicked, this, [onClearFilter = std::move(onClearFilter)] {
        if (onClearFilter) onClearFilter();
    });
    // Starts in the unfiltered look: "暂无任务记录" with the hint, and no clear button.
    setFiltered(false);
}

void TaskEmptyView::setFiltered(bool filtered) {
    title_->setText(filtered ? QStringLiteral("没有找到匹配的任务") : QStringLiteral("暂无任务记录"));
    hint_->setVisible(!filtered);
    clear_->setVisible(filtered);
    // icon_ is always built as an EmptyIcon in the constructor, which is what this cast relies on.
    static_cast<EmptyIcon *>(icon_)->glyph = filtered ? TaskGlyphs::kNoMatch : TaskGlyphs::kEmpty;
    icon_->update();
}

QString TaskEmptyView::title() const {
    return title_->text();
}

// Draws nothing, so the page background shows behind the empty state.
void TaskEmptyView::paintEvent(QPaintEvent *) {}

QScrollArea *taskOverlayScroll(QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport does not fill its background, so the overlay's own painting shows behind the
    // scrolled content.
    scroll->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(scroll, kTaskScrollBar);
    return scroll;
}
