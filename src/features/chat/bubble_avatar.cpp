/*
 * Paints a round chat avatar with centred text: ringed and filled for the user, plain-filled for
 * the assistant. Its size comes from the theme's avatar style, and its text starts as
 * bubble_rules::avatarText for the role.
 */
#include "features/chat/bubble_avatar.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/chat_palette.h"
#include "features/chat/bubble_rules.h"

#include <QPainter>

BubbleAvatar::BubbleAvatar(bool isUser, QWidget *parent) : QWidget(parent), isUser_(isUser) {
    // The size is read once, at construction; a later change of brightness does not resize the
    // widget.
    const int size = ChatPalette::avatar(AppTheme::brightnessOf(this)).size;
    setFixedSize(size, size);
    text_ = bubble_rules::avatarText(isUser, std::nullopt);
}

void BubbleAvatar::setText(const QString &text) {
    // Setting the same text again skips the repaint.
    if (text == text_) return;
    text_ = text;
    update();
}

void BubbleAvatar::paintEvent(QPaintEvent *) {
    const ChatPalette::AvatarStyle s = ChatPalette::avatar(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(isUser_ ? QPen(s.userRing, s.ringWidth) : QPen(Qt::NoPen));
    p.setBrush(isUser_ ? s.userFill : s.assistantFill);
    // For the user, the ellipse is inset by half the ring width so that the stroke, centred on the
    // edge, stays inside the widget. With a ringWidth of 2, it shrinks by 1 on each side.
    const qreal half = s.ringWidth / 2;
    p.drawEllipse(isUser_ ? QRectF(rect()).adjusted(half, half, -half, -half) : QRectF(rect()));
    p.setPen(s.letter);
    p.setFont(AppFonts::ui(s.letterSize, s.letterWeight));
    p.drawText(rect(), Qt::AlignCenter, text_);
}
