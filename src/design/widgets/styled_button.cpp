/*
 * Draws a QAbstractButton entirely from a ButtonStyle. applyStyle turns the style into font,
 * cursor, focus policy and size policy, and sizeHint sums paddings, glyphs and text. paintLook
 * draws the fill, border, glyphs and text in the colours that currentLook picks. Looks are fetched
 * for the current brightness at every paint, so a change of state only needs a repaint.
 */
#include "design/widgets/styled_button.h"

#include "design/tokens/app_fonts.h"
#include "design/widgets/focus_ring.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

StyledButton::StyledButton(ButtonStyle style, const QString &text, QWidget *parent)
    : QAbstractButton(parent), style_(std::move(style)) {
    setText(text);
    // Set before applyStyle, since pinned sizing measures the text in the style's font.
    applyStyle();
}

void StyledButton::setStyle(ButtonStyle style) {
    style_ = std::move(style);
    applyStyle();
    // Font, paddings and size policy may all change, so layouts must ask for the size again.
    updateGeometry();
    update();
}

void StyledButton::applyStyle() {
    QFont f = AppFonts::ui(style_.fontSize, style_.fontWeight);
    f.setUnderline(style_.underline);
    setFont(f);
    setCursor(style_.cursor);
    if (style_.focus) setFocusPolicy(*style_.focus);
    // Read after the style's own focus policy is applied; only buttons that Tab can reach get the
    // ring.
    if (focusPolicy() & Qt::TabFocus) FocusRing::install(this);
    switch (style_.sizing) {
        case ButtonSizing::natural:
            break;
        case ButtonSizing::preferred:
            setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            break;
        case ButtonSizing::fixed:
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            break;
        case ButtonSizing::expanding:
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            break;
        case ButtonSizing::shared:
            setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            break;
        case ButtonSizing::pinned:
            // Fixes the size to the hint measured with the font set above.
            setFixedSize(sizeHint());
            break;
    }
}

void StyledButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void StyledButton::setCheckedByOwner(bool byOwner) {
    checkedByOwner_ = byOwner;
    if (byOwner) setCheckable(true);
}

void StyledButton::nextCheckState() {
    // A click still emits clicked, but the checked state stays as the owner set it.
    if (!checkedByOwner_) QAbstractButton::nextCheckState();
}

ButtonLook StyledButton::currentLook() const {
    if (!style_.looks) return {};
    const ButtonLooks looks = style_.looks(AppTheme::brightnessOf(this));
    // Precedence runs disabled, then checked or selected, then pressed, then hover; a missing
    // optional look falls back to the normal one.
    if (!isEnabled()) return looks.disabled.value_or(looks.normal);
    if (isChecked() || selected_) return looks.checked.value_or(looks.normal);
    if (isDown()) return looks.pressedLook(AppTheme::brightnessOf(this));
    if (underMouse() && looks.hover) return *looks.hover;
    return looks.normal;
}

QSize StyledButton::sizeHint() const {
    const QFontMetricsF fm(font());
    const bool hasGlyph = !style_.glyph.isEmpty();
    const int textWidth = text().isEmpty() ? 0 : int(std::ceil(fm.horizontalAdvance(text())));
    const int gap = hasGlyph && !text().isEmpty() ? style_.iconGap : 0;
    const int trailing = style_.trailingGlyph.isEmpty() ? 0 : style_.iconSize + style_.iconGap;
    // E.g. paddingH 12, a 16 px glyph, iconGap 8 and a 40.3 px text (ceiled to 41) give 24+16+8+41
    // = 89; a positive style width replaces the whole sum.
    const int width = style_.width > 0
                          ? style_.width
                          : 2 * style_.paddingH + (hasGlyph ? style_.iconSize : 0) + gap + textWidth + trailing;
    // A glyph alone is as tall as the glyph; with a text, the taller of the two.
    const int glyphHeight = hasGlyph ? style_.iconSize : 0;
    const int content = text().isEmpty() ? glyphHeight : std::max(glyphHeight, int(std::ceil(fm.height())));
    // E.g. paddingV 6 and an 18 px content give max(minHeight, 30); a positive style height
    // overrides both.
    const int height = style_.height > 0 ? style_.height : std::max(style_.minHeight, content + 2 * style_.paddingV);
    return {width, height};
}

QSize StyledButton::minimumSizeHint() const {
    // Either the hint itself, or a style minimum width at the hint's height, before the base
    // class's own answer.
    if (style_.minimumIsHint) return sizeHint();
    if (style_.minimumWidth > 0) return {style_.minimumWidth, sizeHint().height()};
    return QAbstractButton::minimumSizeHint();
}

QRectF StyledButton::boxRect() const {
    return QRectF(rect()).marginsRemoved(style_.fillInset);
}

qreal StyledButton::boxRadius(const QRectF &box) const {
    // A negative radius gives a pill: half the box height, so 16 for a 32 px box.
    return style_.radius < 0 ? box.height() / 2 : style_.radius;
}

void StyledButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintLook(p);
    if (FocusRing::shows(this)) {
        const QRectF box = boxRect();
        FocusRing::paint(p, box, boxRadius(box), this);
    }
}

void StyledButton::paintLook(QPainter &p) {
    const ButtonLook look = currentLook();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const bool bordered = look.border.alpha() > 0 && style_.borderWidth > 0;
    if (bordered || look.fill.alpha() > 0) {
        // The stroke is centred on the path, so insetting by half its width keeps it inside the
        // box; a 2 px border insets by 1.
        const qreal inset = bordered ? style_.borderWidth / 2 : 0;
        const QRectF box = boxRect().adjusted(inset, inset, -inset, -inset);
        const qreal radius = boxRadius(box);
        p.setPen(bordered ? QPen(look.border, style_.borderWidth) : QPen(Qt::NoPen));
        p.setBrush(look.fill);
        p.drawRoundedRect(box, radius, radius);
    }

    const Qt::Alignment h = style_.align & Qt::AlignHorizontal_Mask;
    QRectF inner = QRectF(rect()).adjusted(style_.paddingH, 0, -style_.paddingH, 0);
    const qreal icon = style_.iconSize;
    if (!style_.trailingGlyph.isEmpty()) {
        p.setPen(look.trailing.isValid() ? look.trailing : look.text);
        p.setFont(AppFonts::icons(icon));
        p.drawText(QRectF(inner.right() - icon, (height() - icon) / 2, icon, icon), Qt::AlignCenter,
                   style_.trailingGlyph);
        // The trailing glyph and its gap are taken off the area left for the text.
        inner.setRight(inner.right() - icon - style_.iconGap);
    }
    const bool checkedLook = isChecked() || selected_;
    QFont textFont = font();
    // Rebuilt from the style for the checked look only, so the underline has to be set again on
    // the new font.
    if (checkedLook && style_.checkedWeight) {
        textFont = AppFonts::ui(style_.fontSize, *style_.checkedWeight);
        textFont.setUnderline(style_.underline);
    }
    p.setFont(textFont);
    const QFontMetricsF fm(textFont);
    if (style_.glyph.isEmpty()) {
        p.setPen(look.text);
        const QString shown =
            style_.elide == Qt::ElideNone ? text() : fm.elidedText(text(), style_.elide, inner.width());
        p.drawText(inner, int(h | Qt::AlignVCenter), shown);
        return;
    }
    // Glyph, gap and text form one group, centred by default or pushed to an edge by the
    // horizontal alignment.
    const qreal available = inner.width() - icon - (text().isEmpty() ? 0 : style_.iconGap);
    const QString shown = style_.elide == Qt::ElideNone ? text() : fm.elidedText(text(), style_.elide, available);
    const qreal textWidth = shown.isEmpty() ? 0 : fm.horizontalAdvance(shown);
    const qreal gap = text().isEmpty() ? 0 : style_.iconGap;
    const qreal total = icon + gap + textWidth;
    qreal left = inner.left() + (inner.width() - total) / 2;
    if (h & Qt::AlignLeft) left = inner.left();
    if (h & Qt::AlignRight) left = inner.right() - total;
    p.setPen(look.icon.isValid() ? look.icon : look.text);
    p.setFont(AppFonts::icons(icon));
    p.drawText(QRectF(left, (height() - icon) / 2, icon, icon), Qt::AlignCenter,
               checkedLook && !style_.checkedGlyph.isEmpty() ? style_.checkedGlyph : style_.glyph);
    if (text().isEmpty()) return;
    p.setPen(look.text);
    p.setFont(textFont);
    p.drawText(QRectF(left + icon + gap, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void StyledButton::enterEvent(QEnterEvent *event) {
    QAbstractButton::enterEvent(event);
    // The hover look depends on underMouse, so crossing the button's edge repaints it.
    update();
}

void StyledButton::leaveEvent(QEvent *event) {
    QAbstractButton::leaveEvent(event);
    update();
}

void StyledButton::changeEvent(QEvent *event) {
    QAbstractButton::changeEvent(event);
    // A theme switch comes as a new palette: the looks are read again at the next paint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) update();
}
