/*
 * Renders box shadows in the CSS style. Each shadow's rounded rectangle is drawn as an alpha mask,
 * blurred with three box blurs that approximate a Gaussian, tinted with the shadow's premultiplied
 * colour, and cached by size, radius, sigma, colour and pad. paint places each image around a box,
 * after moving it by the offset and growing it by the spread. extent reports how far all the
 * shadows reach beyond the box. BoxShadowEffect uses that reach to widen its bounding rect, then
 * draws the shadows beneath its source's pixmap.
 */
#include "design/widgets/box_shadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace BoxShadows {

namespace {

// Three box blurs approximate a Gaussian; these are their widths for a sigma.
QList<int> boxesForGauss(qreal sigma, int n = 3) {
    // Example: sigma 2 gives wIdeal sqrt(17) ≈ 4.12, wl 3 and wu 5; mIdeal is (48 − 27 − 36 − 9) /
    // −16 = 1.5, which rounds to 2, so the widths are 3, 3, 5.
    const qreal wIdeal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = int(std::floor(wIdeal));
    // Widths are kept odd so each box has a centre pixel and a whole radius.
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const qreal mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4 * wl - 4);
    const int smaller = int(std::round(mIdeal));
    QList<int> sizes;
    for (int i = 0; i < n; ++i) sizes << (i < smaller ? wl : wu);
    return sizes;
}

void boxBlurLine(const uchar *src, uchar *dst, int len, int stride, int r) {
    if (r <= 0) {
        // A radius of 0 copies the line unchanged.
        for (int i = 0; i < len; ++i) dst[i * stride] = src[i * stride];
        return;
    }
    const int span = 2 * r + 1;
    int acc = 0;
    // The first window sums src[-r..r]; samples outside the line count as 0, so edges fade towards
    // transparent.
    for (int i = -r; i <= r; ++i) acc += (i >= 0 && i < len) ? src[i * stride] : 0;
    for (int i = 0; i < len; ++i) {
        // The sliding window drops its oldest sample and adds the next one, so each line costs
        // O(len) whatever the radius; adding span / 2 rounds to nearest.
        dst[i * stride] = uchar((acc + span / 2) / span);
        const int out = i - r, in = i + r + 1;
        if (out >= 0) acc -= src[out * stride];
        if (in < len) acc += src[in * stride];
    }
}

void blurAlpha(QImage &img, qreal sigma) {
    if (sigma <= 0) return;
    QImage tmp(img.size(), QImage::Format_Alpha8);
    const int imageWidth = img.width(), imageHeight = img.height();
    // Each box width runs a horizontal pass into tmp, then a vertical pass back into img, three
    // times in all.
    for (int box : boxesForGauss(sigma)) {
        const int radius = (box - 1) / 2;
        for (int y = 0; y < imageHeight; ++y) boxBlurLine(img.constScanLine(y), tmp.scanLine(y), imageWidth, 1, radius);
        // tmp has the same size and Alpha8 format as the mask given by shadowImage, so img's row
        // stride also walks tmp's columns.
        const qsizetype stride = img.bytesPerLine();
        for (int x = 0; x < imageWidth; ++x)
            boxBlurLine(tmp.constBits() + x, img.bits() + x, imageHeight, int(stride), radius);
    }
}

// The blurred, coloured image of one shadow, with `pad` pixels around the shadow's box.
QImage shadowImage(const QSizeF &box, qreal radius, qreal sigma, const QColor &color, int pad) {
    // The key holds every input that shapes the image, so different shadows never share an entry.
    const QString key = QStringLiteral("%1x%2 r%3 s%4 c%5 p%6")
                            .arg(box.width())
                            .arg(box.height())
                            .arg(radius)
                            .arg(sigma)
                            .arg(color.rgba())
                            .arg(pad);
    // The cost is counted in bytes, so about 32 MiB of images are kept, shared by every caller in
    // the process.
    static QCache<QString, QImage> cache(32 * 1024 * 1024);
    if (const QImage *hit = cache.object(key)) return *hit;

    const QSize size(int(std::ceil(box.width())) + 2 * pad, int(std::ceil(box.height())) + 2 * pad);
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor opaque = color;  // the mask keeps only the coverage
        // The mask keeps coverage only; the colour's own alpha is applied when the image is
        // tinted.
        opaque.setAlpha(255);
        painter.setBrush(opaque);
        painter.drawRoundedRect(QRectF(QPointF(pad, pad), box), radius, radius);
    }
    blurAlpha(mask, sigma);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    // Example: a colour with alpha 128 gives alpha 128 at full coverage and 64 at coverage 128.
    const QRgb premul = qPremultiply(color.rgba());
    for (int y = 0; y < size.height(); ++y) {
        const uchar *coverage = mask.constScanLine(y);
        auto *pixels = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const uint alpha = coverage[x];
            pixels[x] = qRgba(qRed(premul) * alpha / 255, qGreen(premul) * alpha / 255, qBlue(premul) * alpha / 255,
                              qAlpha(premul) * alpha / 255);
        }
    }
    // The cache owns the copy it is given; an image costing more than the limit is not kept.
    cache.insert(key, new QImage(out), int(out.sizeInBytes()));
    return out;
}

}  // namespace

qreal sigmaFor(qreal blurRadius) {
    // 0.57735 is about 1/√3; example: a blur radius of 32 gives sigma ≈ 18.98, and a blur radius
    // of 0 or less gives no blur.
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

QMarginsF extent(const QList<BoxShadow> &shadows) {
    QMarginsF margins;
    for (const BoxShadow &shadow : shadows) {
        // Three sigmas cover nearly all of a Gaussian's spread. Example: offset (0, 12), blur 32,
        // spread 0 give a reach of about 56.9, so the left and right margins are 56.9, the top is
        // 44.9 and the bottom is 68.9.
        const qreal reach = std::max<qreal>(0, shadow.spreadRadius + 3 * sigmaFor(shadow.blurRadius));
        margins.setLeft(std::max(margins.left(), reach - shadow.offset.x()));
        margins.setRight(std::max(margins.right(), reach + shadow.offset.x()));
        margins.setTop(std::max(margins.top(), reach - shadow.offset.y()));
        margins.setBottom(std::max(margins.bottom(), reach + shadow.offset.y()));
    }
    return margins;
}

void paint(QPainter &painter, const QRectF &box, qreal radius, const QList<BoxShadow> &shadows) {
    for (const BoxShadow &shadow : shadows) {
        // Fully transparent shadows are skipped, so no image is built or cached for them.
        if (shadow.color.alpha() == 0) continue;
        const QRectF shifted =
            box.translated(shadow.offset)
                .adjusted(-shadow.spreadRadius, -shadow.spreadRadius, shadow.spreadRadius, shadow.spreadRadius);
        // A negative spread can shrink the box to nothing; such shadows are skipped.
        if (shifted.width() <= 0 || shifted.height() <= 0) continue;
        const qreal sigma = sigmaFor(shadow.blurRadius);
        // The pad covers the blurred fringe, so it is not cut off; sigma 18.98 gives 58.
        const int pad = int(std::ceil(3 * sigma)) + 1;
        // The corner radius grows with the spread and never goes below 0.
        const qreal rr = std::max<qreal>(0, radius + shadow.spreadRadius);
        const QImage img = shadowImage(shifted.size(), rr, sigma, shadow.color, pad);
        // The image is moved back by the pad, so its shape lands exactly on the shifted box.
        painter.drawImage(QPointF(shifted.left() - pad, shifted.top() - pad), img);
    }
}

}  // namespace BoxShadows

BoxShadowEffect::BoxShadowEffect(QObject *parent) : QGraphicsEffect(parent) {}

void BoxShadowEffect::setShadows(const QList<BoxShadow> &shadows) {
    // An unchanged list neither changes the bounds nor repaints.
    if (shadows == shadows_) return;
    shadows_ = shadows;
    // The shadow list sets the extent, so the bounds must be recomputed before the repaint; a
    // radius change only repaints.
    updateBoundingRect();
    update();
}

void BoxShadowEffect::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, radius_)) return;
    radius_ = radius;
    update();
}

QRectF BoxShadowEffect::boundingRectFor(const QRectF &rect) const {
    // Adding the shadow margins to the rect, then uniting the result with the rect itself, makes
    // the effect's area cover both the source and its shadows.
    return rect.marginsAdded(BoxShadows::extent(shadows_)).united(rect);
}

void BoxShadowEffect::draw(QPainter *painter) {
    // The shadows take the shape of the source's bounding rect and are painted before the source,
    // so they lie underneath it.
    const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
    BoxShadows::paint(*painter, box, radius_, shadows_);
    // The source as a finished picture: drawn straight into this painter, a source that repaints
    // itself while it is drawn (a pressed, loading button) would open a second painter on the device.
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->drawPixmap(offset, source);
}
