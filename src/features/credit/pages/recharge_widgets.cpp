/*
 * Custom-painted controls of the recharge form plus small shared helpers for RechargeSection and
 * the order cards. Each control reads its sizes and colours from a CreditPalette style chosen by
 * the widget's theme brightness each time it paints, so a theme switch needs only a repaint. The
 * amount chip shows the checked state its owner sets, while the custom box and its field read and
 * set the flow's custom-amount choice directly through useCustomAmount and useCustom. The pay
 * method chip shows a single method, with its radio mark always drawn on.
 */
#include "features/credit/pages/recharge_widgets.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/framed_rect.h"
#include "design/widgets/styled_text.h"
#include "features/credit/credit_icons.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/recharge_flow.h"
#include "features/credit/recharge_rules.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

// ---- RechargeAmountChip ----

namespace {
CreditPalette::AmountChipStyle amountChipStyle(const QWidget *w) {
    return CreditPalette::AmountChipStyle::of(AppTheme::brightnessOf(w));
}
CreditPalette::PayMethodChipStyle payMethodChipStyle(const QWidget *w) {
    return CreditPalette::PayMethodChipStyle::of(AppTheme::brightnessOf(w));
}
}  // namespace

RechargeAmountChip::RechargeAmountChip(double amount, QWidget *parent) : QAbstractButton(parent) {
    setText(RechargeRules::whole(amount));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The fixed size is taken once here from the style, while sizeHint reads the style anew on
    // each call.
    setFixedSize(sizeHint());
}

QSize RechargeAmountChip::sizeHint() const {
    const auto s = amountChipStyle(this);
    return {s.width, s.height};
}

void RechargeAmountChip::paintEvent(QPaintEvent *) {
    const auto s = amountChipStyle(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    // The fill goes checked, then hovered, then plain; the border only tells checked from plain.
    paintFramedRect(p, QRectF(rect()), on ? s.selectedFill : (underMouse() ? s.hover : s.fill),
                    on ? s.selectedBorder : s.border, s.borderWidth, s.radius);
    p.setPen(on ? s.selectedText : s.text);
    p.setFont(AppFonts::number(s.amountSize, s.amountWeight));
    p.drawText(QRect(0, s.amountTop, width(), s.amountHeight), Qt::AlignCenter, text());
    p.setPen(on ? s.selectedText : s.unit);
    p.setFont(AppFonts::ui(s.unitSize));
    p.drawText(QRect(0, s.unitTop, width(), s.unitHeight), Qt::AlignCenter, QStringLiteral("元"));
}

// ---- RechargeCustomBox ----

RechargeCustomBox::RechargeCustomBox(RechargeFlow *flow, QWidget *parent) : QWidget(parent), flow_(flow) {
    setFixedHeight(CreditPalette::CustomAmountBoxStyle::of(AppTheme::brightnessOf(this)).height);
    setCursor(Qt::IBeamCursor);
}

void RechargeCustomBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto s = CreditPalette::CustomAmountBoxStyle::of(AppTheme::brightnessOf(this));
    // The border follows the flow's choice, not focus, so the box stays marked while the field is
    // unfocused.
    const bool on = flow_->useCustomAmount();
    p.setPen(QPen(on ? s.selectedBorder : s.border, on ? s.selectedBorderWidth : s.borderWidth));
    p.setBrush(s.fill);
    // Inset by half the thicker border, so the box keeps its place when the choice changes.
    const qreal half = s.selectedBorderWidth / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), s.radius, s.radius);
}

void RechargeCustomBox::mousePressEvent(QMouseEvent *event) {
    // Accepted here so the press does not reach the parent; it then selects the custom amount and
    // focuses the field.
    event->accept();
    flow_->useCustom();
    // field is null until buildCustomBox assigns it.
    if (field) field->setFocus();
}

// ---- RechargeCustomAmountField ----

RechargeCustomAmountField::RechargeCustomAmountField(RechargeFlow *flow, QWidget *parent)
    : QLineEdit(parent), flow_(flow) {}

void RechargeCustomAmountField::setHint(const QString &hint) {
    hint_ = hint;
    update();
}

void RechargeCustomAmountField::paintEvent(QPaintEvent *event) {
    QLineEdit::paintEvent(event);
    // The hint is painted over the base drawing only while the field is empty and a hint has been
    // set.
    if (!text().isEmpty() || hint_.isEmpty()) return;
    const auto s = CreditPalette::CustomAmountHintStyle::of(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(AppFonts::ui(s.fontSize));
    p.setPen(s.text);
    p.drawText(rect().adjusted(s.inset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, hint_);
}

void RechargeCustomAmountField::focusInEvent(QFocusEvent *event) {
    const Qt::FocusReason reason = event->reason();
    // Focus returning on window activation or a popup closing does not pick the custom amount; a
    // click or tab into the field does.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) flow_->useCustom();
    QLineEdit::focusInEvent(event);
}

void RechargeCustomAmountField::mousePressEvent(QMouseEvent *event) {
    // A press picks the custom amount even when the field already has focus and no focus-in event
    // follows.
    flow_->useCustom();
    QLineEdit::mousePressEvent(event);
}

// ---- RechargePayMethodChip ----

RechargePayMethodChip::RechargePayMethodChip(QWidget *parent) : QAbstractButton(parent) {
    setText(QStringLiteral("支付宝"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    const auto s = payMethodChipStyle(this);
    setFixedSize(s.width, s.height);
}

void RechargePayMethodChip::paintEvent(QPaintEvent *) {
    const auto s = payMethodChipStyle(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFramedRect(p, QRectF(rect()), s.fill, s.border, s.borderWidth, s.radius);
    p.setPen(s.icon);
    p.setFont(AppFonts::icons(s.iconSize));
    p.drawText(QRect(s.iconLeft, 0, s.iconWidth, height()), Qt::AlignCenter, CreditIcons::glyph(CreditIcons::kPayment));
    p.drawText(QRect(width() - s.markRight, 0, s.iconWidth, height()), Qt::AlignCenter,
               CreditIcons::glyph(CreditIcons::kRadioOn));
    p.setPen(s.label);
    p.setFont(AppFonts::ui(s.labelSize, s.labelWeight));
    // The label's box runs from labelLeft and is labelRoom narrower than the chip, leaving room
    // for the icons.
    p.drawText(QRect(s.labelLeft, 0, width() - s.labelRoom, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- shared pieces ----

StyledText *rechargeSectionTitle(const QString &text, QWidget *parent) {
    return creditText(text, AppFonts::Size::body, AppFonts::kSemiBold, tokenOf(AppColors::textPrimary), parent);
}

ColorToken rechargeSectionCardFill() {
    return [](const QWidget *w) { return CreditPalette::CardStyle::of(AppTheme::brightnessOf(w)).fill; };
}

ColorToken rechargeSectionCardBorder() {
    return [](const QWidget *w) { return CreditPalette::CardStyle::of(AppTheme::brightnessOf(w)).border; };
}

QWidget *rechargeCentred(QWidget *w) {
    // Only a StyledText is centred; any other widget is returned unchanged.
    if (auto *t = qobject_cast<StyledText *>(w)) t->setAlignment(Qt::AlignCenter);
    return w;
}
