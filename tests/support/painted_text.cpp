/*
 * Reads the text a widget paints by rendering it onto a paint device whose engine keeps each
 * drawTextItem call and draws nothing else. TextRecordingDevice reports the widget's size and
 * resolution so that layout comes out as on screen, and its engine collects runs across one
 * render. runs() renders the chosen area and returns the collected runs; texts() keeps only their
 * strings.
 */
#include "painted_text.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextItem>
#include <QTransform>
#include <QWidget>
#include <cmath>

namespace {

// Draws nothing; keeps the text runs, placed through the painter's transform.
class TextRecordingEngine : public QPaintEngine {
public:
    // Claiming every feature makes QPainter pass text straight to this engine instead of emulating
    // any of it.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    QList<painted::TextRun> runs;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &state) override {
        // Only the transform is tracked: text positions arrive in painter coordinates and need it
        // to reach device coordinates.
        if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override {
        const QString text = item.text();
        if (text.isEmpty()) return;
        const QPointF at = transform_.map(p);
        if (!runs.isEmpty()) {
            painted::TextRun &last = runs.last();
            // Example: a last run at (10,20) with width 30 and a new item at (40,20.2) lie on one
            // baseline end to end, so they are joined; each coordinate is allowed a tolerance of
            // 0.5.
            if (std::abs(last.at.y() - at.y()) < 0.5 && std::abs(last.at.x() + last.width - at.x()) < 0.5) {
                last.text += text;
                last.width += item.width();
                return;
            }
        }
        // Any other item starts a run of its own, which keeps the painting order.
        runs.append({text, at, item.width()});
    }
    // The remaining draw calls do nothing, so only text leaves a trace.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}

private:
    QTransform transform_;
};

// A device of the widget's size and resolution, so that fonts and layouts come out as on screen.
class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(const QWidget *widget) : widget_(widget) {}
    QPaintEngine *paintEngine() const override { return &engine_; }
    const QList<painted::TextRun> &runs() const { return engine_.runs; }

protected:
    // Size and resolution follow the widget; colour count and depth are fixed values, and the
    // pixel ratio of 1 keeps runs in logical pixels.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return widget_->width();
            case PdmHeight:
                return widget_->height();
            case PdmWidthMM:
                return widget_->widthMM();
            case PdmHeightMM:
                return widget_->heightMM();
            case PdmNumColors:
                return 0x7fffffff;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmPhysicalDpiX:
                return widget_->logicalDpiX();
            case PdmDpiY:
            case PdmPhysicalDpiY:
                return widget_->logicalDpiY();
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // With a ratio of 1 the scaled value is just the scale factor.
                return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget *widget_;
    // Mutable because paintEngine() is const but must hand out a writable engine.
    mutable TextRecordingEngine engine_;
};

}  // namespace

namespace painted {

QList<TextRun> runs(QWidget *widget, const QRect &area) {
    if (!widget) return {};
    TextRecordingDevice device(widget);
    // An empty area stands for the whole widget.
    const QRect source = area.isEmpty() ? widget->rect() : area;
    // Placed where it lies in the widget, so the device's coordinates are the widget's.
    widget->render(&device, source.topLeft(), QRegion(source), QWidget::DrawChildren);
    // The runs are returned by value before the device and its engine go out of scope.
    return device.runs();
}

QStringList texts(QWidget *widget, const QRect &area) {
    QStringList out;
    // The texts keep the painting order of the runs.
    for (const TextRun &r : runs(widget, area)) out << r.text;
    return out;
}

}  // namespace painted
