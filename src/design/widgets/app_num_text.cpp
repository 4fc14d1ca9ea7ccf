/*
 * Builds a single line of figures as a StyledText in the number font, with line height 1.2, no
 * wrapping, elision by the given mode, optional letter spacing and start alignment.
 */
#include "design/widgets/app_num_text.h"

#include "design/tokens/app_fonts.h"

AppNumText::AppNumText(const QString &text, qreal fontSize, int fontWeight, ColorToken color,
                       Qt::TextElideMode overflow, std::optional<qreal> letterSpacing, QWidget *parent)
    : StyledText(text, AppFonts::number(fontSize, fontWeight), std::move(color), parent) {
    setLineHeight(kLineHeight);
    if (letterSpacing) setLetterSpacing(*letterSpacing);
    setWrap(false);
    setElide(overflow);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}
