/*
 * Draws an answer's tool calls as a pill-shaped header chip above a rounded box of step rows, and
 * animates the box open and shut. ToolStepsSection owns the header and the box and places them by
 * hand rather than through a layout; its height comes from heightForWidth scaled by the reveal
 * animation's value, and updateGeometry on every frame makes the parent re-ask it. A click on the
 * header only calls the onToggle callback: state changes when the owner then calls setExpanded,
 * which also turns the header's chevron through its own animation. setSteps reuses rows so a list
 * that grows during a run keeps its widgets.
 */
#include "features/chat/tool_steps_section.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/chat_palette.h"
#include "design/widgets/focus_ring.h"
#include "design/widgets/styled_text.h"
#include "features/chat/clamped_text.h"
#include "features/chat/tool_step_text.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace {

constexpr int kStepsIcon = 58098;
constexpr int kChevronIcon = 57654;
// The header's height, the same in both themes.
int toolStepsHeaderHeight() {
    return ChatPalette::ToolStepsHeaderStyle::of(Brightness::light).height;
}
constexpr qreal kLineHeight = 1.45;

class StepsBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        const ChatPalette::ToolStepsStyle s = ChatPalette::toolSteps(AppTheme::brightnessOf(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Inset by half a pixel so the one-pixel border is drawn whole inside the widget rather
        // than half clipped at its edges.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(path, s.boxFill);
        p.setPen(QPen(s.boxBorder, 1));
        p.drawPath(path);
    }
};

}  // namespace

// ---- ToolStepRow ----

ToolStepRow::ToolStepRow(const ToolStep &step, QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    label_ = new ClampedText(
        QString(), AppFonts::ui(AppFonts::Size::compact), [](Brightness b) { return ChatPalette::toolSteps(b).text; },
        2, this);
    label_->setLineHeight(kLineHeight);
    // The icon is centred on the first line.
    iconView_ = new IconView(QString(), 14, ColorToken());
    auto *iconBox = new QWidget(this);
    // The box is as tall as one label line, ceil(13 × 1.45) = 19 px, and is aligned to the top of
    // the row so a two-line label does not move the icon down.
    iconBox->setFixedSize(14, int(std::ceil(13 * kLineHeight)));
    auto *iconLayout = new QVBoxLayout(iconBox);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(iconView_, 0, Qt::AlignCenter);
    row->addWidget(iconBox, 0, Qt::AlignTop);
    row->addWidget(label_, 1);
    setStep(step);
}

void ToolStepRow::setStep(const ToolStep &step) {
    const QString display = tool_step_text::displayName(step.name);
    // A step without a result is still running: it shows kRunningIcon in a fixed colour, while a
    // finished step takes its tool's icon in a colour resolved from the widget's theme.
    running_ = !step.result.has_value();
    icon_ = running_ ? tool_step_text::kRunningIcon : tool_step_text::icon(display);
    iconView_->setGlyph(AppIcons::glyph(icon_));
    if (running_)
        iconView_->setColor(fixedColor(ChatPalette::runningStepIcon()));
    else
        iconView_->setColor([](const QWidget *w) { return ChatPalette::toolSteps(AppTheme::brightnessOf(w)).icon; });
    label_->setText(tool_step_text::label(step, display));
}

QString ToolStepRow::label() const {
    return label_->text();
}

// ---- ToolStepsHeader ----

ToolStepsHeader::ToolStepsHeader(QWidget *parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFont(AppFonts::ui(ChatPalette::ToolStepsHeaderStyle::of(Brightness::light).fontSize));  // one for both
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::install(this);
    turn_ = new QVariantAnimation(this);
    turn_->setDuration(ToolStepsSection::kChevronMs);
    turn_->setStartValue(0.0);
    // Start and end both at 0 keep the chevron at rest in the collapsed position until setState
    // gives it a target.
    turn_->setEndValue(0.0);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ToolStepsHeader::setState(int steps, bool expanded, bool animate) {
    setText(tool_step_text::headerText(steps, expanded));
    updateGeometry();
    const qreal target = expanded ? -0.5 : 0.0;
    // Only a real change with animate on turns the chevron, starting from its current angle so a
    // toggle during a turn reverses smoothly; otherwise the rest position is set to the target,
    // unless a turn is still running, which is left to finish.
    if (expanded != expanded_ && animate) {
        turn_->stop();
        turn_->setStartValue(chevronTurns());
        turn_->setEndValue(target);
        turn_->start();
    } else if (turn_->state() != QAbstractAnimation::Running) {
        turn_->setStartValue(target);
        turn_->setEndValue(target);
    }
    expanded_ = expanded;
    update();
}

qreal ToolStepsHeader::chevronTurns() const {
    // The end value doubles as the resting angle, so at rest the last target is returned.
    if (turn_->state() == QAbstractAnimation::Running) return turn_->currentValue().toReal();
    return turn_->endValue().toReal();
}

QSize ToolStepsHeader::sizeHint() const {
    const auto s = ChatPalette::ToolStepsHeaderStyle::of(AppTheme::brightnessOf(this));
    const QFontMetricsF fm(font());
    // Padding, icon, gap, text advance, gap, chevron and padding, in the order paintEvent draws
    // them.
    const qreal w = s.paddingLeft + s.iconSize + s.iconGap + fm.horizontalAdvance(text()) + s.chevronGap +
                    s.chevronSize + s.paddingRight;
    return QSize(int(std::ceil(w)), s.height);
}

void ToolStepsHeader::paintEvent(QPaintEvent *) {
    const auto s = ChatPalette::ToolStepsHeaderStyle::of(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal half = s.borderWidth / 2;
    const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, s.fill);
    p.setPen(QPen(s.border, s.borderWidth));
    p.drawPath(path);

    const qreal cy = height() / 2.0;
    p.setPen(s.icon);
    p.setFont(AppFonts::icons(s.iconSize));
    p.drawText(QRectF(s.paddingLeft, cy - s.iconSize / 2, s.iconSize, s.iconSize), Qt::AlignCenter,
               AppIcons::glyph(kStepsIcon));
    const QFontMetricsF fm(font());
    const qreal textX = s.paddingLeft + s.iconSize + s.iconGap;
    const qreal textW = fm.horizontalAdvance(text());
    p.setPen(s.text);
    p.setFont(font());
    p.drawText(QRectF(textX, 0, textW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());

    // The chevron, turned by the animation.
    const qreal c = s.chevronSize / 2;
    p.save();
    // The painter moves to the chevron's centre before rotating, so it turns in place; -0.5 turns
    // is -180 degrees, pointing the glyph the other way when expanded.
    p.translate(QPointF(textX + textW + s.chevronGap + c, cy));
    p.rotate(chevronTurns() * 360.0);
    p.setPen(s.icon);
    p.setFont(AppFonts::icons(s.chevronSize));
    p.drawText(QRectF(-c, -c, s.chevronSize, s.chevronSize), Qt::AlignCenter, AppIcons::glyph(kChevronIcon));
    p.restore();
    if (FocusRing::shows(this)) FocusRing::paint(p, QRectF(rect()), height() / 2.0, this);
}

// ---- ToolStepsSection ----

ToolStepsSection::ToolStepsSection(bool expanded, std::function<void()> onToggle, QWidget *parent)
    : QWidget(parent), expanded_(expanded) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    header_ = new ToolStepsHeader(this);
    // An empty callback makes the click do nothing.
    connect(header_, &QAbstractButton::clicked, this, [onToggle = std::move(onToggle)] {
        if (onToggle) onToggle();
    });
    body_ = new StepsBox(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(12, 10, 12, 10);
    bodyLayout_->setSpacing(6);

    reveal_ = new QVariantAnimation(this);
    reveal_->setDuration(kAnimationMs);
    reveal_->setEasingCurve(QEasingCurve::InOutCubic);
    // Start and end set to one value make revealed() return the initial state at once without
    // running the animation.
    reveal_->setStartValue(expanded ? 1.0 : 0.0);
    reveal_->setEndValue(expanded ? 1.0 : 0.0);
    connect(reveal_, &QVariantAnimation::valueChanged, this, [this] { revealChanged(); });
    // Also called on finish, because only then is the animation no longer running and
    // revealChanged can drop the fade effect.
    connect(reveal_, &QVariantAnimation::finished, this, [this] { revealChanged(); });
    header_->setState(0, expanded, false);
    revealChanged();
}

void ToolStepsSection::setSteps(const QList<ToolStep> &steps) {
    if (steps == steps_) return;
    // Rows are kept where they still fit, so a growing list only adds rows.
    for (int i = 0; i < steps.size(); ++i) {
        if (i < rows_.size()) {
            // For example, with three rows and five new steps whose first two are unchanged, row 2
            // gets setStep and two rows are appended.
            if (i >= steps_.size() || !(steps_[i] == steps[i])) rows_[i]->setStep(steps[i]);
        } else {
            auto *row = new ToolStepRow(steps[i], body_);
            bodyLayout_->addWidget(row);
            // A row added to a body that is already visible stays hidden until shown.
            row->show();
            rows_.append(row);
        }
    }
    while (rows_.size() > steps.size()) delete rows_.takeLast();
    steps_ = steps;
    // The count changes without turning the chevron; updateGeometry lets the parent layout re-ask
    // the height.
    header_->setState(int(steps.size()), expanded_, false);
    updateGeometry();
    placeChildren();
}

void ToolStepsSection::setExpanded(bool expanded, bool animate) {
    // Repeating the current state is ignored, so neither the transition nor the chevron restarts.
    if (expanded == expanded_) return;
    expanded_ = expanded;
    header_->setState(int(steps_.size()), expanded, animate);
    // Read before stop(), since a stopped animation reports its end value; a reversal
    // mid-transition then continues from where it was. Without animate, start and end both equal
    // the target, which revealed() returns at once.
    const qreal from = revealed();
    reveal_->stop();
    reveal_->setStartValue(animate ? from : (expanded ? 1.0 : 0.0));
    reveal_->setEndValue(expanded ? 1.0 : 0.0);
    if (animate) reveal_->start();
    revealChanged();
}

qreal ToolStepsSection::revealed() const {
    if (reveal_->state() == QAbstractAnimation::Running) return reveal_->currentValue().toReal();
    return reveal_->endValue().toReal();
}

QString ToolStepsSection::headerText() const {
    return header_->text();
}

int ToolStepsSection::heightForWidth(int width) const {
    const qreal shown = revealed();
    if (shown <= 0) return toolStepsHeaderHeight();
    const int bodyH = body_->layout()->totalHeightForWidth(std::max(0, width - kBodyIndent));
    // The gap and the body grow together: for a body 100 px tall and half open, the section is the
    // header plus ceil(0.5 × 108) = 54.
    return toolStepsHeaderHeight() + int(std::ceil(shown * (kGap + bodyH)));
}

QSize ToolStepsSection::sizeHint() const {
    // With no width yet, the hint is measured at 400 px.
    const int w = width() > 0 ? width() : 400;
    return QSize(w, heightForWidth(w));
}

QSize ToolStepsSection::minimumSizeHint() const {
    // The section can shrink to the header chip alone, whatever the body needs.
    return QSize(header_->sizeHint().width(), toolStepsHeaderHeight());
}

void ToolStepsSection::resizeEvent(QResizeEvent *) {
    placeChildren();
}

void ToolStepsSection::placeChildren() {
    header_->setGeometry(QRect(QPoint(0, 0), header_->sizeHint()));
    const int bodyW = std::max(0, width() - kBodyIndent);
    const int bodyH = body_->layout()->totalHeightForWidth(bodyW);
    // The body keeps its full size and is uncovered from the top as the section grows.
    body_->setGeometry(kBodyIndent, toolStepsHeaderHeight() + kGap, bodyW, bodyH);
}

void ToolStepsSection::revealChanged() {
    const qreal shown = revealed();
    // Hidden when fully closed, so the rows take no input.
    body_->setVisible(shown > 0);
    const bool moving = reveal_->state() == QAbstractAnimation::Running;
    // The fade exists only while the transition runs, with opacity equal to the eased openness; at
    // rest the effect is removed and the body paints directly.
    if (moving) {
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(body_->graphicsEffect());
        if (!fade) {
            fade = new QGraphicsOpacityEffect(body_);
            body_->setGraphicsEffect(fade);
        }
        fade->setOpacity(shown);
    } else if (body_->graphicsEffect()) {
        body_->setGraphicsEffect(nullptr);
    }
    // Each frame asks the parent layout to re-read heightForWidth, which is what grows and shrinks
    // the section.
    updateGeometry();
}
