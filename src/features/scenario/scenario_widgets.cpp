/*
 * Paints the scenario tab's custom widgets: the wide header with its accent bar and eliding
 * subtitle, the narrow gradient band, section headers with a count badge, the hoverable
 * orchestrator card with its chat button, and the empty state. Colours and most sizes come from
 * ScenarioPalette lookups on the widget at paint time. ChatButtonPaint sizes and paints the chat
 * pill, so the card hit-tests the same rectangle it draws. The card's hover is a 0 to 1 value
 * animated by a QVariantAnimation, and that value blends the fill, the border and the shadow.
 */
#include "features/scenario/scenario_widgets.h"

#include "data/config/agent_icons.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/styled_text.h"
#include "features/scenario/scenario_rules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int kRobotGlyph = 59234;

// Blends each channel, alpha included, linearly: t 0 gives a, 1 gives b, 0.5 gives the midpoint. t
// is not clamped.
QColor scenarioWidgetsMix(const QColor &a, const QColor &b, qreal t) {
    const auto lerp = [t](qreal x, qreal y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())),
                            float(lerp(a.blueF(), b.blueF())), float(lerp(a.alphaF(), b.alphaF())));
}

// The same font is used to measure and to draw, so size() matches what paint() draws.
QFont scenarioWidgetsChatFont(const ScenarioPalette::ChatButtonMetrics &m) {
    return AppFonts::ui(m.fontSize, m.fontWeight);
}

// The accent bar before the wide header's title.
class ScenarioWidgetsAccentBar : public QWidget {
public:
    explicit ScenarioWidgetsAccentBar(QWidget *parent) : QWidget(parent) {
        const auto s = ScenarioPalette::AccentBarStyle::of(Brightness::light);  // the sizes: one for both
        setFixedSize(s.width, s.height);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        // The style is read on every paint, so a brightness change shows on the next repaint.
        const ScenarioPalette::AccentBarStyle s = ScenarioPalette::accentBarOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.fill);
        p.drawRoundedRect(QRectF(rect()), s.radius, s.radius);
    }
};

ColorToken scenarioWidgetsHeaderColour(QColor ScenarioPalette::HeaderStyle::*field) {
    // Returns a ColorToken that reads one HeaderStyle member through a pointer-to-member, so the
    // title and subtitle share one lookup.
    return [field](const QWidget *w) { return ScenarioPalette::headerOf(w).*field; };
}

}  // namespace

// ---- chat button ----

QSizeF ChatButtonPaint::size(bool compact) {
    const ScenarioPalette::ChatButtonMetrics m = ScenarioPalette::chatButtonMetrics(compact);
    const qreal text = QFontMetricsF(scenarioWidgetsChatFont(m)).horizontalAdvance(kText);
    // Width is both paddings plus icon, gap and text advance; height comes from the metrics. For
    // example, padding 12, icon 14, gap 4 and text 40 give 12 * 2 + 14 + 4 + 40 = 82.
    return {m.paddingH * 2 + m.iconSize + m.iconGap + text, m.height};
}

void ChatButtonPaint::paint(QPainter &p, const QRectF &box, const ScenarioPalette::ChatButtonStyle &s, bool compact,
                            bool hovered) {
    const ScenarioPalette::ChatButtonMetrics m = ScenarioPalette::chatButtonMetrics(compact);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(hovered ? s.hoverFill : s.fill);
    p.drawRoundedRect(box, m.radius, m.radius);
    const QFont font = scenarioWidgetsChatFont(m);
    const qreal textW = QFontMetricsF(font).horizontalAdvance(kText);
    // Centres icon, gap and text as one group: x is the box's centre minus half the group's width.
    const qreal x = box.center().x() - (m.iconSize + m.iconGap + textW) / 2;
    paintAgentGlyph(p, QRectF(x, box.top(), m.iconSize, box.height()), kChatGlyph, m.iconSize, s.text);
    p.setFont(font);
    p.setPen(s.text);
    // textSlack widens the text rectangle beyond the measured advance, so rounding does not clip
    // the label.
    p.drawText(QRectF(x + m.iconSize + m.iconGap, box.top(), textW + m.textSlack, box.height()),
               Qt::AlignVCenter | Qt::AlignLeft, kText);
    p.restore();
}

void paintAgentGlyph(QPainter &p, const QRectF &box, int codePoint, qreal size, const QColor &color) {
    // save/restore keeps the caller's font and pen. The code point is drawn centred in the box
    // with the icon font at `size`.
    p.save();
    p.setFont(AppFonts::icons(size));
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, AppIcons::glyph(codePoint));
    p.restore();
}

// ---- headers ----

ScenarioDesktopHeader::ScenarioDesktopHeader(QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new ScenarioWidgetsAccentBar(this), 0, Qt::AlignVCenter);
    row->addWidget(new StyledText(QStringLiteral("智能体"), AppFonts::ui(AppFonts::Size::headline, AppFonts::kSemiBold),
                                  scenarioWidgetsHeaderColour(&ScenarioPalette::HeaderStyle::title), this),
                   0, Qt::AlignVCenter);
    row->addSpacing(4);
    subtitle_ = new StyledText(QStringLiteral("选择智能体开始专业投研对话"), AppFonts::ui(AppFonts::Size::compact),
                               scenarioWidgetsHeaderColour(&ScenarioPalette::HeaderStyle::subtitle), this);
    subtitle_->setElide(Qt::ElideRight);
    subtitle_->setMinimumWidth(0);
    // Ignored policy with a zero minimum lets the subtitle shrink below its text width and elide,
    // instead of widening the header.
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(subtitle_, 1, Qt::AlignVCenter);
}

ScenarioBand::ScenarioBand(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed from the palette at construction; only the width follows the layout.
    setFixedHeight(ScenarioPalette::bandOf(this).height);
}

QSize ScenarioBand::sizeHint() const {
    const ScenarioPalette::BandStyle s = ScenarioPalette::bandOf(this);
    return {s.hintWidth, s.height};
}

void ScenarioBand::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ScenarioPalette::BandStyle s = ScenarioPalette::bandOf(this);
    // The gradient runs diagonally from the top-left to the bottom-right corner.
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, s.from);
    g.setColorAt(1, s.to);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), s.radius, s.radius);
    p.setFont(AppFonts::ui(s.textSize, s.textWeight));
    p.setPen(s.text);
    const QRectF text = QRectF(rect()).adjusted(s.textInset, 0, -s.textInset, 0);
    // The text is elided to the band's width minus the inset on both sides.
    p.drawText(text, Qt::AlignCenter, QFontMetricsF(p.font()).elidedText(kText, Qt::ElideRight, text.width()));
}

// ---- section header ----

namespace {
QFont sectionTitleFont(const ScenarioPalette::SectionStyle &s) {
    return AppFonts::ui(s.titleSize, s.titleWeight);
}
}  // namespace

SectionHeader::SectionHeader(const QString &title, const QString &note, QWidget *parent)
    : QWidget(parent), title_(title), note_(note) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SectionHeader::setCount(int count) {
    // Repaints only when the count actually changes.
    if (count == count_) return;
    count_ = count;
    update();
}

QSize SectionHeader::sizeHint() const {
    const ScenarioPalette::SectionStyle s = ScenarioPalette::sectionOf(this);
    // The hint measures only the title plus hintRoom. The badge and the note fit into whatever
    // width is left, and the note elides.
    return {QFontMetrics(sectionTitleFont(s)).horizontalAdvance(title_) + s.hintRoom, s.height};
}

void SectionHeader::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ScenarioPalette::SectionStyle s = ScenarioPalette::sectionOf(this);
    const qreal h = height();
    p.setFont(sectionTitleFont(s));
    p.setPen(s.title);
    const qreal titleW = QFontMetricsF(p.font()).horizontalAdvance(title_);
    p.drawText(QRectF(0, 0, titleW + 1, h), Qt::AlignVCenter | Qt::AlignLeft, title_);

    const QString count = QString::number(count_);
    p.setFont(AppFonts::number(s.badgeSize, s.badgeWeight));
    // The badge is at least badgeMinWidth wide; it grows only when the count's advance plus
    // padding on both sides exceeds that minimum.
    const qreal badgeW =
        qMax<qreal>(s.badgeMinWidth, QFontMetricsF(p.font()).horizontalAdvance(count) + 2 * s.badgePaddingH);
    const QRectF badge(titleW + s.badgeGap, (h - s.badgeHeight) / 2, badgeW, s.badgeHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(s.badgeFill);
    p.drawRoundedRect(badge, s.badgeRadius, s.badgeRadius);
    p.setPen(s.badgeText);
    p.drawText(badge, Qt::AlignCenter, count);

    p.setFont(AppFonts::ui(s.noteSize));
    p.setPen(s.note);
    // The note takes the width remaining after the badge, which is 0 when none is left, and is
    // elided to fit.
    const QRectF note(badge.right() + s.noteGap, 0, qMax<qreal>(0, width() - badge.right() - s.noteGap), h);
    p.drawText(note, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(p.font()).elidedText(note_, Qt::ElideRight, note.width()));
}

// ---- orchestrator card ----

OrchestratorCard::OrchestratorCard(QWidget *parent)
    : QAbstractButton(parent), anim_(new QVariantAnimation(this)), shadow_(new BoxShadowEffect(this)) {
    const auto s = ScenarioPalette::OrchestratorCardStyle::of(Brightness::light);  // the sizes: one for both
    setObjectName(QStringLiteral("OrchestratorAgentCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setFixedHeight(s.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    anim_->setDuration(s.hoverMs);
    // Each animation step stores the hover value, rescales the shadow and repaints.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        hover_ = v.toReal();
        applyShadow();
        update();
    });
    // The shadow uses the card's corner radius, so it follows the rounded outline.
    shadow_->setRadius(s.radius);
    setGraphicsEffect(shadow_);
    applyShadow();
}

void OrchestratorCard::setAgent(const Agent &agent) {
    agent_ = agent;
    setText(ScenarioRules::shownName(agent));
    // Any previously set tool tip is cleared when a new agent is set.
    setToolTip(QString());
    update();
}

QSize OrchestratorCard::sizeHint() const {
    const auto s = ScenarioPalette::orchestratorCardOf(this);
    return {s.hintWidth, s.height};
}

QSize OrchestratorCard::minimumSizeHint() const {
    // Minimum width 0 lets the layout shrink the card; the name and description then elide.
    return {0, ScenarioPalette::orchestratorCardOf(this).height};
}

// Right-aligned inside the padding and vertically centred. Both paintEvent and mouseMoveEvent use
// this rectangle.
QRectF OrchestratorCard::chatButtonRect() const {
    const qreal padding = ScenarioPalette::orchestratorCardOf(this).padding;
    const QSizeF size = ChatButtonPaint::size(false);
    return {width() - padding - size.width(), (height() - size.height()) / 2, size.width(), size.height()};
}

void OrchestratorCard::animateTo(qreal target) {
    anim_->stop();
    // Stops any running animation and starts from the current hover value, so reversing mid-way
    // has no jump. Adding 1 to both sides makes qFuzzyCompare usable near 0, where it otherwise
    // fails.
    if (qFuzzyCompare(hover_ + 1, target + 1)) return;
    anim_->setStartValue(hover_);
    anim_->setEndValue(target);
    anim_->start();
}

void OrchestratorCard::applyShadow() {
    QList<BoxShadow> shadows = ScenarioPalette::orchestratorCardOf(this).hoverShadow;
    // Each shadow's alpha is scaled by the hover value, so shadows fade in; at 0 no shadows are
    // set.
    for (BoxShadow &sh : shadows) sh.color.setAlphaF(sh.color.alphaF() * float(hover_));
    shadow_->setShadows(hover_ > 0 ? shadows : QList<BoxShadow>{});
}

void OrchestratorCard::enterEvent(QEnterEvent *event) {
    QAbstractButton::enterEvent(event);
    animateTo(1);
}

void OrchestratorCard::leaveEvent(QEvent *event) {
    QAbstractButton::leaveEvent(event);
    // No move events follow a leave, so the button's hover state is cleared here.
    overButton_ = false;
    animateTo(0);
}

void OrchestratorCard::mouseMoveEvent(QMouseEvent *event) {
    // Tracks only whether the pointer is over the chat button, and repaints only when that
    // changes. setMouseTracking in the constructor delivers these moves without a pressed button.
    const bool over = chatButtonRect().contains(event->position());
    if (over != overButton_) {
        overButton_ = over;
        update();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void OrchestratorCard::changeEvent(QEvent *event) {
    QAbstractButton::changeEvent(event);
    // A palette change can change the shadow colours, so they are re-read.
    if (event->type() == QEvent::PaletteChange) applyShadow();
}

void OrchestratorCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ScenarioPalette::OrchestratorCardStyle s = ScenarioPalette::orchestratorCardOf(this);
    const qreal half = s.borderWidth / 2;
    // Inset by half the border width, so the stroke stays inside the widget's rectangle.
    const QRectF card = QRectF(rect()).adjusted(half, half, -half, -half);
    QPainterPath path;
    path.addRoundedRect(card, s.radius, s.radius);
    p.fillPath(path, scenarioWidgetsMix(s.fill, s.hoverFill, hover_));
    p.save();
    // The accent bar is clipped to the rounded path, so it follows the left corners.
    p.setClipPath(path);
    p.fillRect(QRectF(0, 0, s.accentWidth, height()), s.accentBar);
    p.restore();
    p.setPen(QPen(scenarioWidgetsMix(s.border, s.hoverBorder, hover_), s.borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);

    // The tile starts after the accent bar and the padding, and is vertically centred.
    const QRectF tile(s.padding + s.accentWidth, (height() - s.tile) / 2.0, s.tile, s.tile);
    QLinearGradient g(tile.topLeft(), tile.bottomRight());
    g.setColorAt(0, s.tileFrom);
    g.setColorAt(1, s.tileTo);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(tile, s.tileRadius, s.tileRadius);
    paintAgentGlyph(p, tile, AgentIcons::getIcon(agent_.name, agent_.description), s.glyphSize, s.tileIcon);

    const QRectF button = chatButtonRect();
    const qreal left = tile.right() + s.textGap, right = button.left() - s.textGap;
    // The text spans from the tile to the button, each with textGap, and its width is clamped to 0
    // when they meet.
    const qreal w = qMax<qreal>(0, right - left);
    const QFont nameFont = AppFonts::ui(s.nameSize, s.nameWeight);
    const QFont descFont = AppFonts::ui(s.descriptionSize);
    const qreal nameH = QFontMetricsF(nameFont).height(), descH = QFontMetricsF(descFont).height();
    // Vertically centres the name and description as one block. For example, height 88, nameH 22,
    // gap 4 and descH 18 give top = (88 - 44) / 2 = 22.
    const qreal top = (height() - nameH - s.lineGap - descH) / 2;
    p.setFont(nameFont);
    p.setPen(s.name);
    p.drawText(QRectF(left, top, w, nameH), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(nameFont).elidedText(text(), Qt::ElideRight, w));
    p.setFont(descFont);
    p.setPen(s.description);
    p.drawText(QRectF(left, top + nameH + s.lineGap, w, descH), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(descFont).elidedText(agent_.description, Qt::ElideRight, w));

    // Drawn at the non-compact size that chatButtonRect measured, and highlighted only while the
    // pointer is over the button.
    ChatButtonPaint::paint(p, button, s.chat, false, overButton_);
}

// ---- empty state ----

ScenarioEmptyState::ScenarioEmptyState(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ScenarioEmptyState"));
}

void ScenarioEmptyState::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ScenarioPalette::EmptyStateStyle s = ScenarioPalette::emptyStateOf(this);
    const qreal d = s.discSize;
    // The disc is centred horizontally. Its vertical centre sits at topFraction of the height, but
    // its top is never above minTop. For example, height 400, fraction 0.35 and d 80 give 140 - 40
    // = 100, unless minTop is larger.
    const QRectF circle((width() - d) / 2, qMax<qreal>(s.minTop, height() * s.topFraction - d / 2), d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(s.discFill);
    p.drawEllipse(circle);
    paintAgentGlyph(p, circle, kRobotGlyph, s.iconSize, s.icon);
    p.setFont(AppFonts::ui(s.textSize));
    p.setPen(s.text);
    // The text sits textGap below the disc and is centred across the full width.
    p.drawText(QRectF(0, circle.bottom() + s.textGap, width(), s.textHeight), Qt::AlignCenter, kText);
}
