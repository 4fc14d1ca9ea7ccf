/*
 * Builds the brand block: a square tile painted with the logo image, then a column with the name
 * and, unless compact, the slogan. BrandLogo::image() decodes the image once and keeps it in the
 * pixmap cache, so each LogoBox takes it from there. On a dark ground the tile gets a drop shadow
 * and the texts get fixed colours from the dark BrandLogoStyle. Otherwise the texts take theme
 * tokens. BrandMark wraps a compact BrandLogo.
 */
#include "design/widgets/brand_logo.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/widget_palette.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/styled_text.h"
#include "utils/resources.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QVBoxLayout>
#include <cmath>

// The logo is a PNG, which Qt reads itself: with the format named and detection off, the reader
// does not load every image-format plugin to ask each whether it reads the file. Decoded once,
// as QPixmap's own loading would keep it in the pixmap cache.
QPixmap BrandLogo::image() {
    const QString key = QStringLiteral("mirel:brand-logo");
    QPixmap image;
    if (QPixmapCache::find(key, &image)) return image;
    // The app's resources are set up before the read, as the image path points into them.
    initAppResources();
    QImageReader reader(QStringLiteral(":/images/tp.png"), "png");
    reader.setAutoDetectImageFormat(false);
    image = QPixmap::fromImage(reader.read());
    // Only a decoded image is cached: a failed read returns null and is tried again on the next
    // call.
    if (!image.isNull()) QPixmapCache::insert(key, image);
    return image;
}

namespace {

class LogoBox : public QWidget {
public:
    LogoBox(bool onDark, qreal size, QWidget *parent) : QWidget(parent), onDark_(onDark), size_(size) {
        image_ = BrandLogo::image();
        // The widget's side is the size rounded to whole pixels, so 52.4 gives 52. Drawing keeps
        // the fractional size for the radius and the inset.
        const int side = int(std::round(size));
        setFixedSize(side, side);
        if (onDark) {
            const auto style = WidgetPalette::BrandLogoStyle::of(true);
            auto *shadow = new BoxShadowEffect(this);
            // The shadow's corner radius is the tile's own, size times radiusRatio, so the shadow
            // follows the rounded box.
            shadow->setRadius(size * style.radiusRatio);
            shadow->setShadows({{style.tileShadow, QPointF(0, style.shadowDrop), style.shadowBlur, 0}});
            setGraphicsEffect(shadow);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The style is fetched at each paint by onDark_, so the colours are those
        // BrandLogoStyle::of gives at that moment.
        const auto style = WidgetPalette::BrandLogoStyle::of(onDark_);
        const qreal radius = size_ * style.radiusRatio, half = style.borderWidth / 2;
        // The path is inset by half the border width, so the centred stroke stays inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        painter.fillPath(path, style.tileFill);
        painter.setPen(QPen(style.tileBorder, style.borderWidth));
        painter.drawPath(path);
        // Without an image the tile is still drawn, just empty.
        if (image_.isNull()) return;
        const qreal inset = size_ * style.imageInsetRatio;
        const QRectF slot = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        // The image is scaled to fit the slot with its aspect kept, then centred. A 200×100 image
        // in a 40×40 slot becomes 40×20, placed 10 px below the slot's top.
        QSizeF fitted = QSizeF(image_.size()).scaled(slot.size(), Qt::KeepAspectRatio);
        const QRectF target(slot.center().x() - fitted.width() / 2, slot.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.drawPixmap(target, image_, QRectF(image_.rect()));
    }

private:
    bool onDark_;
    qreal size_;
    QPixmap image_;
};

}  // namespace

BrandLogo::BrandLogo(const Options &options, QWidget *parent) : QWidget(parent), options_(options) {
    const qreal logoSize = options_.size;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The gap between the tile and the text is 0.3 of the logo size: 52 gives 15.6, rounded to 16.
    row->setSpacing(int(std::round(0.3 * logoSize)));
    box_ = new LogoBox(options_.onDark, logoSize, this);
    row->addWidget(box_, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool onDark = options_.onDark;
    // On a dark ground the name takes the dark style's fixed colour, otherwise the textPrimary
    // token.
    name_ = new StyledText(
        kName, AppFonts::ui(options_.nameFontSize, AppFonts::kBold),
        onDark ? fixedColor(WidgetPalette::BrandLogoStyle::of(true).name) : tokenOf(AppColors::textPrimary), this);
    name_->setLineHeight(1.2);
    name_->setLetterSpacing(options_.compact ? 0.5 : 2.0);
    name_->setElide(Qt::ElideNone);
    column->addWidget(name_);
    // In compact mode no slogan is made, so slogan_ stays null.
    if (!options_.compact) {
        // The lines are 0.06 of the logo size apart: 52 gives 3.12, rounded to 3.
        column->addSpacing(int(std::round(0.06 * logoSize)));
        slogan_ = new StyledText(
            kSlogan, AppFonts::ui(options_.sloganFontSize, AppFonts::kRegular),
            onDark ? fixedColor(WidgetPalette::BrandLogoStyle::of(true).slogan) : tokenOf(AppColors::textTertiary),
            this);
        slogan_->setLineHeight(1.4);
        slogan_->setLetterSpacing(1.0);
        slogan_->setElide(Qt::ElideNone);
        column->addWidget(slogan_);
    }
    row->addLayout(column);
    row->setAlignment(column, Qt::AlignVCenter);
    // With a fixed policy the block keeps its hinted size and never stretches in a layout.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

BrandMark::BrandMark(QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    logo_ = new BrandLogo({.onDark = false, .compact = true, .size = 24, .nameFontSize = 13}, this);
    row->addWidget(logo_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch after the logo takes the spare width, which keeps the logo at the left.
    row->addStretch(1);
}
