/*
 * Builds the application's fonts: UI and number fonts from lists of fallback families, and the
 * icon font registered once from the resources. Every size goes through setPixelSizeF, which
 * stores whole pixels directly and turns fractional ones into points at the primary screen's
 * logical DPI; pixelSizeF reverses that conversion.
 */
#include "design/tokens/app_fonts.h"

#include "utils/logger.h"
#include "utils/resources.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace AppFonts {

namespace {
QString iconFamily() {
    // The lambda runs on the first call only; the static keeps the family, so later calls neither
    // load the file again nor log again. If loading fails, the literal family name is returned so
    // the font is still requested by name.
    static const QString family = [] {
        initAppResources();
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            Logger::w(QStringLiteral("AppFonts"), QStringLiteral("icon font missing from the resources"));
            return QStringLiteral("Material Icons");
        }
        return families.constFirst();
    }();
    return family;
}
}  // namespace

QStringList uiFamilies() {
    return {QStringLiteral("PingFang SC"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")};
}

QStringList numberFamilies() {
    return {QStringLiteral("RobotoMono"), QStringLiteral("Roboto Mono"), QStringLiteral("DejaVu Sans Mono"),
            QStringLiteral("Consolas"), QStringLiteral("Noto Sans Mono CJK SC")};
}

QFont::Weight toQtWeight(int cssWeight) {
    // Weights on the 100–900 scale map straight onto QFont::Weight; anything outside is clamped,
    // e.g. 1000 becomes 900.
    return QFont::Weight(qBound(100, cssWeight, 900));
}

void setPixelSizeF(QFont &font, qreal px) {
    // A size within a millionth of a whole number counts as whole, e.g. 14.0000001 is set as 14
    // px.
    if (std::abs(px - std::round(px)) < 1e-6) {
        font.setPixelSize(int(std::round(px)));
        return;
    }
    // Qt keeps whole pixel sizes only; a point size at the screen's logical DPI gives the fraction.
    qreal dpi = 96;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
    // Example: 14.7 px at 96 DPI becomes 14.7 × 72 / 96 = 11.025 pt.
    font.setPointSizeF(px * 72.0 / dpi);
}

qreal pixelSizeF(const QFont &font) {
    // A font sized in points reports a pixel size of -1, so its size is converted back with the
    // same DPI rule.
    if (font.pixelSize() > 0) return font.pixelSize();
    qreal dpi = 96;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
    return font.pointSizeF() * dpi / 72.0;
}

QFont ui(qreal px, int weight) {
    QFont font;
    font.setFamilies(uiFamilies());
    setPixelSizeF(font, px);
    font.setWeight(toQtWeight(weight));
    return font;
}

QFont number(qreal px, int weight) {
    QFont font;
    font.setFamilies(numberFamilies());
    // The monospace hint and fixed pitch make matching prefer a monospaced face even when none of
    // the listed families is installed.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    setPixelSizeF(font, px);
    font.setWeight(toQtWeight(weight));
    return font;
}

QFont icons(qreal px) {
    QFont font(iconFamily());
    setPixelSizeF(font, px);
    // Without merging, a code point the icon font lacks is not drawn from some other font.
    font.setStyleStrategy(QFont::NoFontMerging);
    // Set, not left to inherit: a painter resolves its font against the widget's, and a glyph
    // beside an underlined label is never underlined itself.
    font.setUnderline(false);
    return font;
}

}  // namespace AppFonts
