/*
 * Drives the keyboard focus through a shown window and measures what each press changes on screen.
 * activate shows the window and waits first for it to be exposed and then for it to become active;
 * walk presses Tab or Shift+Tab, grabs the window after each press and compares that grab with the
 * one before through changedPixels; describe names each focused widget for messages. tabTo repeats
 * Tab until one control holds the focus.
 */
#include "focus_walk.h"

#include "user_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace focuswalk {

bool activate(QWidget *window) {
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

int changedPixels(const QImage &before, const QImage &after, int threshold) {
    // Differing sizes give no pixel pairs to compare, so every pixel of `after` counts: a 100×50
    // grab gives 5000.
    if (before.size() != after.size()) return after.width() * after.height();
    // Both images are in one 32-bit format, so each scan line can be read as an array of QRgb;
    // alpha is left out of the sum.
    const QImage a = before.convertToFormat(QImage::Format_ARGB32), b = after.convertToFormat(QImage::Format_ARGB32);
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // Example: red 200 against 100 with green and blue equal sums to 100, which is over
            // the default 90 and counts.
            const int d = std::abs(qRed(ra[x]) - qRed(rb[x])) + std::abs(qGreen(ra[x]) - qGreen(rb[x])) +
                          std::abs(qBlue(ra[x]) - qBlue(rb[x]));
            if (d > threshold) ++changed;
        }
    }
    return changed;
}

bool tabTo(QWidget *control, int tries) {
    // No press is made when the control already has the focus; a failed press ends the loop at
    // once with false.
    for (int i = 0; i < tries && !control->hasFocus(); ++i) {
        if (!userinput::pressKey(control, Qt::Key_Tab)) return false;
    }
    return control->hasFocus();
}

QList<Stop> walk(QWidget *window, int presses, bool back) {
    QList<Stop> stops;
    // The first grab comes before any press, so the first stop is measured against the starting
    // screen.
    QImage before = window->grab().toImage();
    // A QPointer, so a widget destroyed between presses reads as null rather than as a dangling
    // pointer.
    QPointer<QWidget> previous = QApplication::focusWidget();
    for (int i = 0; i < presses; ++i) {
        if (!userinput::pressKey(window, back ? Qt::Key_Backtab : Qt::Key_Tab)) break;
        const QImage after = window->grab().toImage();
        QWidget *focus = QApplication::focusWidget();
        stops << Stop{focus, describe(focus), changedPixels(before, after), focus != previous};
        // Each grab becomes the next baseline, so a stop counts only the change its own press
        // made.
        before = after;
        previous = focus;
    }
    return stops;
}

QString describe(const QWidget *widget) {
    if (!widget) return QStringLiteral("(nothing)");
    QString text;
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) text = button->text();
    // A line edit's placeholder wins over a button's text; the tooltip is used only when both give
    // nothing.
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) text = edit->placeholderText();
    if (text.isEmpty()) text = widget->toolTip();
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) name += QLatin1Char('#') + widget->objectName();
    // Example: a QPushButton named "send" with the text "Send" gives QPushButton#send "Send".
    return text.isEmpty() ? name : name + QStringLiteral(" \"") + text + QLatin1Char('"');
}

}  // namespace focuswalk
