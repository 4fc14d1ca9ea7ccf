/*
 * Renders widgets into a padded window under a chosen theme and grabs them as images for pixel
 * checks, saving PNGs to the screenshot folder. render builds a host window that the caller then
 * owns. renderBoth repeats render for each theme, building each widget after its theme is applied
 * and deleting each host once its image is saved.
 */
#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

namespace screenshot {

void applyTheme(Brightness brightness) {
    AppTheme::of(brightness).applyToApplication();
    QApplication::processEvents();
}

void addThemeSwitchRows() {
    QTest::addColumn<Brightness>("first");
    QTest::addColumn<Brightness>("shown");
    QTest::newRow("light") << Brightness::light << Brightness::light;
    QTest::newRow("dark") << Brightness::dark << Brightness::dark;
    QTest::newRow("light, then dark") << Brightness::light << Brightness::dark;
    QTest::newRow("dark, then light") << Brightness::dark << Brightness::light;
}

QColor Shot::at(const QPoint &widgetPos) const {
    const QPoint p = widget->mapTo(host, widgetPos);
    const qreal dpr = image.devicePixelRatio();
    // Maps into host coordinates, then scales by the device pixel ratio: at ratio 2, a widget
    // point that maps to (10, 5) reads pixel (20, 10).
    return image.pixelColor(int(std::floor(p.x() * dpr)), int(std::floor(p.y() * dpr)));
}

Shot render(QWidget *widget, Brightness brightness, int windowWidth, int height, int padding) {
    applyTheme(brightness);
    auto *host = new QWidget();
    host->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(padding, padding, padding, padding);
    column->addWidget(widget);
    column->addStretch(1);
    // A provisional size lets the layout work out, at windowWidth, the height the content needs
    // before the final resize.
    host->resize(windowWidth, 100);
    column->activate();
    int h = height;
    if (h <= 0) {
        h = column->hasHeightForWidth() ? column->totalHeightForWidth(windowWidth) : column->totalSizeHint().height();
        // Uses height-for-width when the content wraps, else the size hint, and never goes below
        // the minimum.
        h = std::max(h, column->totalMinimumSize().height());
    }
    host->resize(windowWidth, h);
    host->show();
    (void)QTest::qWaitForWindowExposed(host, 2000);
    QApplication::processEvents();
    // Activated again after showing, so sizes that change on exposure or style polish are laid out
    // before the grab.
    column->activate();
    QApplication::processEvents();
    Shot shot{host->grab().toImage(), host, widget};
    return shot;
}

bool asked() {
    return !qEnvironmentVariableIsEmpty("MIREL_SCREENSHOT_DIR");
}

QString outputDir() {
    QString dir = qEnvironmentVariable("MIREL_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir;
}

QString save(const QImage &image, const QString &name) {
    const QString path = outputDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    image.save(path);
    return path;
}

QPair<QImage, QImage> renderBoth(const std::function<QWidget *()> &make, const QString &name, int windowWidth,
                                 int height) {
    QImage images[2];
    const Brightness order[2] = {Brightness::light, Brightness::dark};
    for (int i = 0; i < 2; ++i) {
        applyTheme(order[i]);
        Shot shot = render(make(), order[i], windowWidth, height);
        images[i] = shot.image;
        save(shot.image, name + (i == 0 ? QStringLiteral("_light") : QStringLiteral("_dark")));
        // Deleting the host also deletes the widget that make built, since it is the host's child.
        delete shot.host;
    }
    return {images[0], images[1]};
}

bool near(const QColor &a, const QColor &b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor blend(const QColor &top, const QColor &bottom) {
    const qreal a = top.alphaF();
    // The result is opaque alpha compositing: red 1.0 at alpha 0.25 over red 0 gives red 0.25.
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

}  // namespace screenshot
