#pragma once

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"

#include <QColor>
#include <QMarginsF>
#include <QString>
#include <functional>
#include <optional>

// What a button shows in one state. A transparent fill or border is not drawn; an invalid icon or
// trailing colour takes the text colour.
struct ButtonLook {
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    QColor text;
    QColor icon;
    QColor trailing;
};

// The looks of a button by state, for one theme. A state left empty shows the look it falls back
// to: checked, disabled → normal; hover → normal; pressed → pressedLook().
struct ButtonLooks {
    ButtonLook normal;
    std::optional<ButtonLook> hover, pressed, checked, disabled;

    // The pressed look, given or made from the hover look (else the normal one): a box drawn gets
    // the theme's pressed layer over its fill; a bare text or glyph is dimmed. So a press always
    // shows, and never looks like the hover.
    ButtonLook pressedLook(Brightness b) const;
};

// How a button takes room in a layout: QAbstractButton's own policy; its size hint as the preferred
// width and the fixed height; its size hint fixed in both directions (the policy); the whole row's
// width; an equal share of the row, whatever its content (the hint's width ignored); or its size
// hint set as its fixed size.
enum class ButtonSizing { natural, preferred, fixed, expanding, shared, pinned };

// Everything a StyledButton draws and measures. The looks are asked for at each paint with the
// theme's brightness, so a theme switch shows at the next paint.
struct ButtonStyle {
    int height = 0;  // the size hint's height; 0: the text's height plus paddingV on both sides
    int minHeight = 0;
    int width = 0;  // the size hint's width; 0: the content plus paddingH on both sides
    int paddingH = 0, paddingV = 0;
    qreal radius = 0;  // < 0: half the height (a pill)
    qreal borderWidth = 1;
    QMarginsF fillInset;  // the fill and border lie this far inside the button (a row's hover plate)
    qreal fontSize = AppFonts::Size::body;
    int fontWeight = AppFonts::kRegular;
    std::optional<int> checkedWeight;  // the text's weight while checked or selected
    bool underline = false;
    Qt::TextElideMode elide = Qt::ElideNone;  // a text too long for the button
    QString glyph;                            // of the icon font, before the text; empty: none
    QString checkedGlyph;                     // shown instead while checked or selected; empty: the glyph
    int iconSize = 0;
    int iconGap = 0;                         // between the glyph and the text, and the text and the trailing glyph
    QString trailingGlyph;                   // at the end, iconSize large (a row's chevron); empty: none
    Qt::Alignment align = Qt::AlignHCenter;  // of the content, inside the padding
    ButtonSizing sizing = ButtonSizing::natural;
    bool minimumIsHint = false;  // never laid out smaller than the size hint
    int minimumWidth = 0;        // the least width a layout may give it (an elided text); 0: Qt's own
    Qt::CursorShape cursor = Qt::PointingHandCursor;
    std::optional<Qt::FocusPolicy> focus;  // none: QAbstractButton's own
    std::function<ButtonLooks(Brightness)> looks;
};
