/*
 * Maps a row's agent-direct flag and mode to one of three badge kinds, looks up each kind's
 * letter, icon code point, tooltip and palette style, and paints the badge from them. `kindOf`
 * picks the kind; `of` and `style` supply its content and look; `paint` draws both in layers:
 * shadow first, then a rounded box filled with a diagonal gradient, then the icon glyph and the
 * letter. The painter's state is saved and restored around the drawing, so the caller's pen, brush
 * and font survive.
 */
#include "features/history/history_mode_tag.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/widgets/box_shadow.h"

#include <QLinearGradient>
#include <QPainter>

namespace HistoryModeTag {

// Agent-direct is tested before the mode: kindOf(true, "agent") is agentDirect, kindOf(false,
// "agent") is deep, and kindOf(false, "") or any other mode is quick.
Kind kindOf(bool isAgentDirect, const QString &mode) {
    if (isAgentDirect) return Kind::agentDirect;
    return mode == QLatin1String("agent") ? Kind::deep : Kind::quick;
}

Info of(Kind kind) {
    switch (kind) {
        case Kind::agentDirect:
            return {QStringLiteral("智"), 59234, QStringLiteral("智能体对话")};
        case Kind::deep:
            return {QStringLiteral("深"), 59214, QStringLiteral("深度对话")};
        case Kind::quick:
            break;
    }
    // Quick and any value outside the enum fall through to the quick-answer content.
    return {QStringLiteral("速"), 57704, QStringLiteral("速答")};
}

HistoryPalette::ModeTagStyle style(Kind kind) {
    switch (kind) {
        case Kind::agentDirect:
            return HistoryPalette::agentDirectTag();
        case Kind::deep:
            return HistoryPalette::deepTag();
        case Kind::quick:
            break;
    }
    return HistoryPalette::quickTag();
}

void paint(QPainter &painter, const QRectF &box, Kind kind) {
    const HistoryPalette::ModeTagStyle s = style(kind);
    const Info info = of(kind);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    BoxShadows::paint(painter, box, s.radius, {BoxShadow{s.shadow, QPointF(0, s.shadowDrop), s.shadowBlur, 0}});
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, s.from);
    gradient.setColorAt(1, s.to);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(box, s.radius, s.radius);
    painter.setPen(s.content);
    painter.setFont(AppFonts::icons(s.iconSize));
    // The icon gets its own column starting at iconLeft, and the letter is centred in the width
    // left between letterLeft and letterRight.
    painter.drawText(QRectF(box.left() + s.iconLeft, box.top(), s.iconWidth, box.height()), Qt::AlignCenter,
                     AppIcons::glyph(info.codePoint, true));
    painter.setFont(AppFonts::ui(s.letterSize, s.letterWeight));
    painter.drawText(
        QRectF(box.left() + s.letterLeft, box.top(), box.width() - s.letterLeft - s.letterRight, box.height()),
        Qt::AlignCenter, info.letter);
    painter.restore();
}

}  // namespace HistoryModeTag
