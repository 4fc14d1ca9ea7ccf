#include "design/widgets/slim_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

QString slimScrollBarSheet(const SlimScrollBarLook &look, Brightness brightness, Qt::Orientation orientation) {
    const ScrollBarPalette::SlimBarStyle s = look.colours(brightness);
    const QMargins &m = look.margins;
    if (orientation == Qt::Horizontal)
        return QStringLiteral(
                   "QScrollBar:horizontal { background: transparent; height: %1px; margin: %2px %3px %4px %5px; }"
                   "QScrollBar::handle:horizontal { background: %6; border-radius: %7px; min-width: %8px; }"
                   "QScrollBar::handle:horizontal:hover { background: %9; }"
                   "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                   "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }")
            .arg(look.width)
            .arg(m.top())
            .arg(m.right())
            .arg(m.bottom())
            .arg(m.left())
            .arg(s.handle.name(QColor::HexArgb))
            .arg(look.radius)
            .arg(look.minHandle)
            .arg(s.handleHover.name(QColor::HexArgb));
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: %1px; margin: %2px %3px %4px %5px; }"
               "QScrollBar::handle:vertical { background: %6; border-radius: %7px; min-height: %8px; }"
               "QScrollBar::handle:vertical:hover { background: %9; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(look.width)
        .arg(m.top())
        .arg(m.right())
        .arg(m.bottom())
        .arg(m.left())
        .arg(s.handle.name(QColor::HexArgb))
        .arg(look.radius)
        .arg(look.minHandle)
        .arg(s.handleHover.name(QColor::HexArgb));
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
