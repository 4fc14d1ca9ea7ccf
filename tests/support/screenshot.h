#pragma once

// Screenshots for tests: a widget rendered in the light or the dark theme inside a window of a
// given width, as a person would see it. Runs under the offscreen platform; widgets that need a
// real display (the web view) render the same way under Xvfb.

#include "design/theme/app_theme.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QTest>
#include <QWidget>
#include <functional>

// The first line of a slot that only writes pictures (its checks hold for any picture): it runs
// when pictures are asked for, not in every run of the suite.
#define MIREL_PICTURES_ONLY()                                                                            \
    do {                                                                                                 \
        if (!screenshot::asked()) QSKIP("writes pictures only; set MIREL_SCREENSHOT_DIR to write them"); \
    } while (false)

namespace screenshot {

// Makes the theme of `brightness` the application's (palette, style sheet, font).
void applyTheme(Brightness brightness);

// The columns "first" (the theme a widget is built in) and "shown" (the one it is looked at in,
// switched to in between), with a row for each theme and for each switch.
void addThemeSwitchRows();

struct Shot {
    QImage image;     // the whole window
    QWidget *host;    // the window (owned by the caller; delete it or keep it for more checks)
    QWidget *widget;  // the rendered widget, now a child of host

    QColor at(const QPoint &widgetPos) const;  // a pixel, in the widget's coordinates
    QColor at(int x, int y) const { return at(QPoint(x, y)); }
};

// Applies the theme, puts `widget` into a window `windowWidth` wide (at `height`, or the height the
// content needs), with `padding` around it on the canvas colour, shows it and grabs it.
Shot render(QWidget *widget, Brightness brightness, int windowWidth, int height = 0, int padding = 24);

// Whether pictures are asked for: $MIREL_SCREENSHOT_DIR is set.
bool asked();
// The folder PNGs go to: $MIREL_SCREENSHOT_DIR, else screenshots/ beside the test programs.
QString outputDir();
QString save(const QImage &image, const QString &name);  // name without ".png"; returns the path

// Builds the widget once per theme (after the theme is applied), renders and saves
// <name>_light.png and <name>_dark.png; returns the light and dark images.
QPair<QImage, QImage> renderBoth(const std::function<QWidget *()> &make, const QString &name, int windowWidth,
                                 int height = 0);

// True when two colours differ by at most `tolerance` in every channel.
bool near(const QColor &a, const QColor &b, int tolerance = 6);
// The colour that `top` gives when laid over an opaque `bottom`.
QColor blend(const QColor &top, const QColor &bottom);

}  // namespace screenshot
