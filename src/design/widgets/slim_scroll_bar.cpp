#include "design/widgets/slim_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

QString slimScrollBarSheet(const SlimScrollBarLook &look, Brightness brightness, Qt::Orientation orientation) {
    const ScrollBarPalette::SlimBarStyle s = look.colours(brightness);
    const QMargins &m = look.margins;
    const bool horizontal = orientation == Qt::Horizontal;
    // %1 the orientation, %2 the bar's thickness and %3 its length, as the style sheet names them.
    QString sheet = QStringLiteral(
        "QScrollBar:%1 { background: transparent; %2: {thickness}px; margin: {top}px {right}px {bottom}px {left}px; }"
        "QScrollBar::handle:%1 { background: {handle}; border-radius: {radius}px; min-%3: {min}px; }"
        "QScrollBar::handle:%1:hover { background: {hover}; }"
        "QScrollBar::add-line:%1, QScrollBar::sub-line:%1 { %3: 0; }"
        "QScrollBar::add-page:%1, QScrollBar::sub-page:%1 { background: transparent; }");
    sheet = sheet.arg(horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical"),
                      horizontal ? QStringLiteral("height") : QStringLiteral("width"),
                      horizontal ? QStringLiteral("width") : QStringLiteral("height"));
    const std::pair<const char *, QString> values[] = {
        {"{thickness}", QString::number(look.width)},
        {"{top}", QString::number(m.top())},
        {"{right}", QString::number(m.right())},
        {"{bottom}", QString::number(m.bottom())},
        {"{left}", QString::number(m.left())},
        {"{handle}", s.handle.name(QColor::HexArgb)},
        {"{radius}", QString::number(look.radius)},
        {"{min}", QString::number(look.minHandle)},
        {"{hover}", s.handleHover.name(QColor::HexArgb)},
    };
    for (const auto &[name, value] : values) sheet.replace(QLatin1String(name), value);
    return sheet;
}

namespace {

// The theme's style sheet gives scroll areas a transparent ground, which their palette reports as
// black: the brightness comes from the window they are in.
Brightness groundBrightness(const QWidget *w) {
    return AppTheme::brightnessOf(w->window());
}

// Watches the area rather than the bar: the bar's own palette changes when its style sheet is set.
class SlimScrollBarKeeper : public QObject {
public:
    SlimScrollBarKeeper(QAbstractScrollArea *area, const SlimScrollBarLook &look)
        : QObject(area), area_(area), look_(look) {
        area->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == area_ && event->type() == QEvent::PaletteChange) apply();
        return false;
    }

private:
    void apply() {
        const Brightness b = groundBrightness(area_);
        if (styledFor_ == int(b)) return;
        styledFor_ = int(b);
        area_->verticalScrollBar()->setStyleSheet(slimScrollBarSheet(look_, b));
    }

    QAbstractScrollArea *area_;
    SlimScrollBarLook look_;
    int styledFor_ = -1;
};

}  // namespace

void useSlimScrollBar(QAbstractScrollArea *area, const SlimScrollBarLook &look) {
    if (area) new SlimScrollBarKeeper(area, look);
}
