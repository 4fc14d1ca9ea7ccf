/*
 * Draws the task list's two placeholder states. TaskLoadingView turns an arc by repainting on each
 * step of an endless 0 to 360 animation, with an optional caption below it. The animation runs
 * only while the view is shown. TaskEmptyView stacks a round icon tile, a title, a hint and a
 * clear-filter link. setFiltered switches these between the empty version and the no-match
 * version, and the link's click is forwarded as clearFilterRequested.
 */
#include "features/tasks/task_list_states.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/tasks/task_row_style.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The round tile behind the empty state's icon.
class EmptyIcon : public QWidget {
public:
    explicit EmptyIcon(QWidget *parent) : QWidget(parent) {
        // The tile's size is read from the style once, at construction.
        const int size = TaskPalette::emptyIcon(AppTheme::brightnessOf(this)).size;
        setFixedSize(size, size);
    }
    // setFiltered sets this glyph before it calls update().
    char16_t glyph = TaskGlyphs::kEmpty;

protected:
    void paintEvent(QPaintEvent *) override {
        const TaskPalette::EmptyIconStyle s = TaskPalette::emptyIcon(AppTheme::brightnessOf(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.fill);
        p.drawEllipse(rect());
        p.setFont(AppFonts::icons(s.iconSize));
        p.setPen(s.glyph);
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(glyph)));
    }
};

}  // namespace

// ---- loading ----

TaskLoadingView::TaskLoadingView(QWidget *parent, bool withText)
    : QWidget(parent), spin_(new QVariantAnimation(this)), withText_(withText) {
    setObjectName(QStringLiteral("TaskLoading"));
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(900);
    // A loop count of -1 repeats without end. showEvent and hideEvent start and stop the
    // animation, so a hidden spinner triggers no repaints.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void TaskLoadingView::showEvent(QShowEvent *) {
    spin_->start();
}
void TaskLoadingView::hideEvent(QHideEvent *) {
    spin_->stop();
}

void TaskLoadingView::paintEvent(QPaintEvent *) {
    const TaskPalette::LoadingStyle s = TaskPalette::loading(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With the caption, the arc sits at a third of the height to leave room below it; without the
    // caption, it is centred.
    const QPoint c(width() / 2, withText_ ? height() / 3 : height() / 2);
    p.setPen(QPen(s.arc, s.stroke, Qt::SolidLine, Qt::RoundCap));
    const qreal angle = spin_->currentValue().toDouble();
    const qreal r = s.arcSize / 2;
    // QPainter arc angles are in sixteenths of a degree and positive is counter-clockwise, so
    // negating the angle turns the arc clockwise. For example, a value of 90 gives a start of
    // -1440.
    p.drawArc(QRectF(c.x() - r, c.y() - r, s.arcSize, s.arcSize), int(-angle * 16), s.arcSpan * 16);
    if (!withText_) return;
    p.setPen(s.text);
    p.setFont(AppFonts::ui(s.textSize));
    p.drawText(QRect(0, c.y() + s.textGap, width(), s.textHeight), Qt::AlignCenter, QStringLiteral("加载中..."));
}

// ---- empty state ----

TaskEmptyView::TaskEmptyView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TaskEmpty"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 48, 24, 24);
    col->setSpacing(0);
    icon_ = new EmptyIcon(this);
    col->addWidget(icon_, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    title_ = new StyledText(QString(), AppFonts::ui(AppFonts::Size::subtitle, AppFonts::kSemiBold),
                            tokenOf(&AppColors::textPrimary), this);
    title_->setAlignment(Qt::AlignCenter);
    col->addWidget(title_);
    col->addSpacing(8);
    hint_ = new StyledText(QStringLiteral("点击「模版创建任务」发起第一个分析任务，任务将在此处统一管理"),
                           AppFonts::ui(AppFonts::Size::compact), tokenOf(&AppColors::textTertiary), this);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWrap(true);
    col->addWidget(hint_);
    clear_ = new StyledButton(TaskPalette::linkButton(), QStringLiteral("清除筛选条件"), this);
    clear_->setObjectName(QStringLiteral("TaskClearFilter"));
    col->addSpacing(4);
    col->addWidget(clear_, 0, Qt::AlignHCenter);
    col->addStretch(1);
    connect(clear_, &QAbstractButton::clicked, this, &TaskEmptyView::clearFilterRequested);
    // The view starts in the unfiltered state, so the clear link stays hidden until
    // setFiltered(true) is called.
    setFiltered(false);
}

void TaskEmptyView::setFiltered(bool filtered) {
    title_->setText(filtered ? QStringLiteral("没有找到匹配的任务") : QStringLiteral("暂无任务记录"));
    hint_->setVisible(!filtered);
    clear_->setVisible(filtered);
    // icon_ is held as a QWidget but is only ever set to the EmptyIcon built in the constructor,
    // which is what makes this cast hold.
    static_cast<EmptyIcon *>(icon_)->glyph = filtered ? TaskGlyphs::kNoMatch : TaskGlyphs::kEmpty;
    icon_->update();
}

QString TaskEmptyView::title() const {
    return title_->text();
}

// This handler paints nothing, so only the child widgets draw.
void TaskEmptyView::paintEvent(QPaintEvent *) {}
