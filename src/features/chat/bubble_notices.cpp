/*
 * Builds the notice widgets a chat bubble can hold: a small action button, an amber hint bar, a
 * thinking chip with an optional hint bar under it, a credit-shortage card and a risk card.
 * Padding, spacing and sizes go into the layouts when each widget is constructed. Colours are
 * resolved again at every paint through paletteToken and the widget's own brightness, so they
 * follow a theme switch without a rebuild. The framed widgets share paintRounded for their fill
 * and border, and onFirstLine keeps a leading icon level with the first line of wrapped text.
 */
#include "features/chat/bubble_notices.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/app_text_style.h"
#include "design/tokens/chat_palette.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_risk_footer.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/focus_ring.h"
#include "design/widgets/styled_text.h"
#include "features/chat/bubble_rules.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Turns a brightness-keyed colour function into a token that looks up the brightness of the widget
// it is given, each time it is asked, so the colour tracks that widget's current theme.
ColorToken paletteToken(std::function<QColor(Brightness)> color) {
    return [color = std::move(color)](const QWidget *w) { return color(AppTheme::brightnessOf(w)); };
}

// Opens a painter on w itself, so this belongs in w's paintEvent. The rect is inset by half the
// border width so the stroke, which is centred on the path, stays inside the widget. For example,
// a 1 px border on a 100×40 widget gives a rect at 0.5,0.5 of 99×39. A border colour that is
// invalid or fully transparent skips the stroke and leaves only the fill.
void paintRounded(QWidget *w, qreal radius, qreal borderWidth, const QColor &fill, const QColor &border) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = borderWidth / 2;
    const QRectF r = QRectF(w->rect()).adjusted(half, half, -half, -half);
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, fill);
    if (border.isValid() && border.alpha() > 0) {
        p.setPen(QPen(border, borderWidth));
        p.drawPath(path);
    }
}

// Shared by the hint bar's default icon, the credit card and the risk card, each through
// AppIcons::glyph.
constexpr int kWarningIcon = 58594;

// Holds a leading icon in a box one text line high, so the icon sits on the first line.
QWidget *onFirstLine(QWidget *icon, int lineHeight, QWidget *parent) {
    auto *box = new QWidget(parent);
    // The box is at least 1 px wide and as tall as the larger of one text line and the icon. With
    // a 20 px line and a 16 px icon, the box is 20 tall and the centred icon sits 2 px below its
    // top, which puts it level with the first line once the box is top-aligned in its row.
    box->setFixedSize(std::max(icon->sizeHint().width(), 1), std::max(lineHeight, icon->sizeHint().height()));
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(icon, 0, Qt::AlignCenter);
    return box;
}
constexpr int kThinkingIcon = 59214;
constexpr int kRechargeIcon = 59018;

}  // namespace

// ---- SmallActionButton ----

SmallActionButton::SmallActionButton(int iconCodePoint, const QString &label, QWidget *parent)
    : QAbstractButton(parent), glyph_(AppIcons::glyph(iconCodePoint)) {
    const ChatPalette::SmallButtonStyle s = ChatPalette::smallButton(Brightness::light);  // the sizes: one for both
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFont(AppFonts::ui(s.fontSize, s.fontWeight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::install(this);
    // The spinner is a hidden child laid over the icon box; paintEvent positions it and setBusy
    // shows or hides it.
    spinner_ = new ArcSpinner(
        ChatPalette::spinner(s.spinnerSize, [](Brightness b) { return ChatPalette::smallButton(b).text; }), this);
    spinner_->hide();
    // Clicks while busy are swallowed here, so tapped never fires in the busy state even though
    // the button itself stays enabled.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!busy_) Q_EMIT tapped();
    });
}

void SmallActionButton::setBusy(bool busy) {
    // An unchanged state returns early and skips a needless repaint; otherwise update() lets
    // paintEvent drop or restore the glyph.
    if (busy == busy_) return;
    busy_ = busy;
    spinner_->setVisible(busy);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

QSize SmallActionButton::sizeHint() const {
    const ChatPalette::SmallButtonStyle s = ChatPalette::smallButton(AppTheme::brightnessOf(this));
    const QFontMetricsF fm(font());
    // The width is both paddings, the icon, the gap and the text advance, rounded up. Paddings of
    // 10, an icon of 14, a gap of 4 and 24.3 px of text give 62.3, so 63. The height is the fixed
    // style height whatever the text.
    return QSize(int(std::ceil(s.paddingH + s.iconSize + s.iconGap + fm.horizontalAdvance(text()) + s.paddingH)),
                 s.height);
}

void SmallActionButton::paintEvent(QPaintEvent *) {
    const ChatPalette::SmallButtonStyle s = ChatPalette::smallButton(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), s.radius, s.radius);
    QColor fill = s.fill;
    if (isDown()) fill = fill.darker(s.pressedDarker);
    p.fillPath(path, fill);
    const QRectF iconBox(s.paddingH, (height() - s.iconSize) / 2.0, s.iconSize, s.iconSize);
    // Placing the spinner on every paint keeps it over the icon box after a resize, since the box
    // is centred vertically and its top moves with the height.
    spinner_->move(int(iconBox.x() + s.spinnerInset), int(iconBox.y() + s.spinnerInset));
    p.setPen(s.text);
    // While busy, the glyph is left out and the visible spinner takes its place; the label is
    // drawn in both states.
    if (!busy_) {
        p.setFont(AppFonts::icons(s.iconSize));
        p.drawText(iconBox, Qt::AlignCenter, glyph_);
    }
    p.setFont(font());
    const qreal textLeft = iconBox.right() + s.iconGap;
    p.drawText(QRectF(textLeft, 0, width() - textLeft, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (FocusRing::shows(this)) FocusRing::paint(p, QRectF(rect()), s.radius, this);
}

// ---- HintNoticeBar ----

HintNoticeBar::HintNoticeBar(const QString &text, QWidget *leading, QWidget *parent) : QWidget(parent) {
    // Brightness is read once here, only for paddings, gap and sizes; the colours come later from
    // the tokens.
    const ChatPalette::NoticeStyle s = ChatPalette::notice(AppTheme::brightnessOf(this));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(s.paddingLeft, s.paddingV, s.paddingRight, s.paddingV);
    row_->setSpacing(s.gap);
    text_ = new StyledText(text, AppFonts::ui(s.textSize),
                           paletteToken([](Brightness b) { return ChatPalette::notice(b).text; }), this);
    text_->setWrap(true);
    text_->setLineHeight(s.lineHeight);
    // A given leading widget is used as it is. Without one, an amber warning IconView is made with
    // no parent, and the onFirstLine box's layout adopts it.
    leading_ = leading ? leading
                       : new IconView(AppIcons::glyph(kWarningIcon), s.iconSize,
                                      paletteToken([](Brightness b) { return ChatPalette::notice(b).icon; }));
    // The line height is rounded up so the box is never shorter than the first rendered line;
    // AlignTop keeps the icon on that line when the text wraps to several.
    row_->addWidget(onFirstLine(leading_, int(std::ceil(text_->lineHeightPx())), this), 0, Qt::AlignTop);
    row_->addWidget(text_, 1);
}

void HintNoticeBar::setText(const QString &text) {
    text_->setText(text);
}

QString HintNoticeBar::text() const {
    return text_->text();
}

void HintNoticeBar::setTrailing(QWidget *trailing) {
    // Without this identity check, passing the current trailing widget again would schedule that
    // same widget for deletion.
    if (trailing_ == trailing) return;
    if (trailing_) {
        row_->removeWidget(trailing_);
        // deleteLater keeps the old widget alive until control returns to the event loop.
        trailing_->deleteLater();
    }
    trailing_ = trailing;
    if (trailing_) {
        trailing_->setParent(this);
        row_->addWidget(trailing_, 0, Qt::AlignVCenter);
        // The explicit show is needed because setParent leaves a widget hidden.
        trailing_->show();
    }
}

void HintNoticeBar::paintEvent(QPaintEvent *) {
    const ChatPalette::NoticeStyle s = ChatPalette::notice(AppTheme::brightnessOf(this));
    paintRounded(this, s.radius, s.borderWidth, s.fill, s.border);
}

// ---- ReasoningSection ----

class ReasoningSection::Chip : public QWidget {
public:
    // The chip holds both the spinner and the icon; ReasoningSection::setState shows exactly one
    // of them.
    explicit Chip(QWidget *parent) : QWidget(parent) {
        const ChatPalette::ThinkingChipStyle s = ChatPalette::thinkingChip(AppTheme::brightnessOf(this));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(s.paddingLeft, s.paddingV, s.paddingRight, s.paddingV);
        row->setSpacing(s.gap);
        spinner = new ArcSpinner(
            ChatPalette::spinner(s.spinnerSize, [](Brightness b) { return ChatPalette::thinkingChip(b).spinner; }),
            this);
        icon = new IconView(AppIcons::glyph(kThinkingIcon), s.iconSize,
                            paletteToken([](Brightness b) { return ChatPalette::thinkingChip(b).icon; }), this);
        label = new StyledText(QString(), AppFonts::ui(s.textSize),
                               paletteToken([](Brightness b) { return ChatPalette::thinkingChip(b).text; }), this);
        row->addWidget(spinner, 0, Qt::AlignVCenter);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        row->addWidget(label, 0, Qt::AlignVCenter);
    }
    ArcSpinner *spinner;
    IconView *icon;
    StyledText *label;

protected:
    void paintEvent(QPaintEvent *) override {
        const ChatPalette::ThinkingChipStyle s = ChatPalette::thinkingChip(AppTheme::brightnessOf(this));
        // A radius of half the height gives round ends at whatever height the padding and text
        // produce.
        paintRounded(this, height() / 2.0, s.borderWidth, s.fill, s.border);
    }
};

ReasoningSection::ReasoningSection(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    chip_ = new Chip(this);
    column->addWidget(chip_, 0, Qt::AlignLeft);
    // Starts with no streaming and no duration: the label is the one thinkingLabel gives for a
    // finished run without a duration, and the static icon shows.
    setState(false, std::nullopt, std::nullopt);
}

void ReasoningSection::setState(bool streaming, std::optional<qint64> duration, const std::optional<QString> &hint) {
    streaming_ = streaming;
    chip_->spinner->setVisible(streaming);
    chip_->icon->setVisible(!streaming);
    chip_->label->setText(bubble_rules::thinkingLabel(streaming, duration));
    // The hint bar is created on the first hint and appended below the chip. Later calls only
    // update and show it. A call without a hint hides it but keeps it, so hintBar stays non-null
    // once made.
    if (hint) {
        if (!hint_) {
            hint_ = new HintNoticeBar(*hint, nullptr, this);
            // The cast holds because the constructor installed a QVBoxLayout on this widget.
            static_cast<QVBoxLayout *>(layout())->addWidget(hint_);
        }
        hint_->setText(*hint);
        hint_->show();
    } else if (hint_) {
        hint_->hide();
    }
}

QString ReasoningSection::label() const {
    return chip_->label->text();
}

// ---- CreditErrorCard ----

class CreditErrorCard::Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        const ChatPalette::CreditCardStyle s = ChatPalette::creditCard(AppTheme::brightnessOf(this));
        paintRounded(this, s.radius, s.borderWidth, s.fill, s.border);
    }
};

CreditErrorCard::CreditErrorCard(const QString &text, std::function<void()> onRecharge, QWidget *parent)
    : QWidget(parent) {
    const ChatPalette::CreditCardStyle s = ChatPalette::creditCard(AppTheme::brightnessOf(this));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new Card(this);
    card_->setMaximumWidth(kMaxWidth);
    card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The card grows up to kMaxWidth; beyond that, the two zero-stretch spacers share the leftover
    // width equally, which centres the card in the row.
    outer->addStretch(0);
    outer->addWidget(card_, 100);
    outer->addStretch(0);

    auto *column = new QVBoxLayout(card_);
    column->setContentsMargins(s.paddingH, s.paddingV, s.paddingH, s.paddingV);
    column->setSpacing(s.gap);
    auto *icon = new IconView(AppIcons::glyph(kWarningIcon), s.iconSize,
                              paletteToken([](Brightness b) { return ChatPalette::creditCard(b).icon; }), card_);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    // The text size comes from AppTextStyle::rbase for this widget rather than from the card
    // style; the text wraps and is centred under the icon.
    text_ = new StyledText(text, AppFonts::ui(AppTextStyle::rbase(this)),
                           paletteToken([](Brightness b) { return ChatPalette::creditCard(b).text; }), card_);
    text_->setWrap(true);
    text_->setLineHeight(s.lineHeight);
    text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(text_);
    // onRecharge is moved into the button, and the card keeps no copy of it.
    button_ = new AppButton(QStringLiteral("去充值"), std::move(onRecharge), card_);
    button_->setIconGlyph(AppIcons::glyph(kRechargeIcon));
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    column->addWidget(button_, 0, Qt::AlignHCenter);
}

void CreditErrorCard::setText(const QString &text) {
    text_->setText(text);
}

QString CreditErrorCard::text() const {
    return text_->text();
}

// ---- RiskDisclaimerCard ----

RiskDisclaimerCard::RiskDisclaimerCard(QWidget *parent) : QWidget(parent) {
    const ChatPalette::RiskCardStyle s = ChatPalette::riskCard(AppTheme::brightnessOf(this));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.paddingH, s.paddingV, s.paddingH, s.paddingV);
    row->setSpacing(s.gap);
    auto *icon = new IconView(AppIcons::glyph(kWarningIcon), s.iconSize,
                              paletteToken([](Brightness b) { return ChatPalette::riskCard(b).icon; }));
    // Uses the style's fixed firstLineHeight, where the hint bar measures its text's line height.
    row->addWidget(onFirstLine(icon, s.firstLineHeight, this), 0, Qt::AlignTop);
    // The column is created without a parent; addLayout below adopts it, and stretch 1 gives it
    // all the width after the icon box.
    auto *column = new QVBoxLayout();
    column->setSpacing(s.lineGap);
    auto *title = new StyledText(AppRiskFooter::kRiskTitle, AppFonts::ui(s.textSize, s.titleWeight),
                                 paletteToken([](Brightness b) { return ChatPalette::riskCard(b).title; }), this);
    auto *text = new StyledText(AppRiskFooter::kRiskNotice, AppFonts::ui(s.textSize),
                                paletteToken([](Brightness b) { return ChatPalette::riskCard(b).text; }), this);
    text->setWrap(true);
    text->setLineHeight(s.lineHeight);
    column->addWidget(title);
    column->addWidget(text);
    row->addLayout(column, 1);
}

void RiskDisclaimerCard::paintEvent(QPaintEvent *) {
    const ChatPalette::RiskCardStyle s = ChatPalette::riskCard(AppTheme::brightnessOf(this));
    paintRounded(this, s.radius, s.borderWidth, s.fill, s.border);
}
