#pragma once

// What a widget paints as text, read back from its own painting: the widget is painted onto a
// device that keeps every run of text a painter draws there. A test reads the words on the screen,
// not the model behind them: a row the model holds but the view does not draw is not there.

#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace painted {

struct TextRun {
    QString text;
    QPointF at;  // where the run's baseline starts, in the widget's coordinates
    qreal width = 0;
};

// The runs of text `widget` paints (with its children) for `area`, its whole rect when empty, in
// painting order; runs a painter drew side by side on one baseline (a font change inside a line)
// are joined into one.
QList<TextRun> runs(QWidget *widget, const QRect &area = {});
// Only the texts of those runs.
QStringList texts(QWidget *widget, const QRect &area = {});

}  // namespace painted
