#pragma once

class QWidget;

// Responsive font sizes (logical pixels) from the logical width of the window.
namespace AppTextStyle {

double scaleFactor(double windowWidth);
double scaleFactor(const QWidget *context);  // the width of the context's window

inline double rsm(double windowWidth) {
    return 13 * scaleFactor(windowWidth);
}
inline double rbase(double windowWidth) {
    return 14 * scaleFactor(windowWidth);
}
inline double rmd(double windowWidth) {
    return 16 * scaleFactor(windowWidth);
}
inline double rlg(double windowWidth) {
    return 20 * scaleFactor(windowWidth);
}

inline double rsm(const QWidget *c) {
    return 13 * scaleFactor(c);
}
inline double rbase(const QWidget *c) {
    return 14 * scaleFactor(c);
}
inline double rmd(const QWidget *c) {
    return 16 * scaleFactor(c);
}
inline double rlg(const QWidget *c) {
    return 20 * scaleFactor(c);
}

}  // namespace AppTextStyle
