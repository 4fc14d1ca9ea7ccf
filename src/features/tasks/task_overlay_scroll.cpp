#include "features/tasks/task_overlay_scroll.h"

#include <QScrollArea>

QScrollArea *taskOverlayScroll(QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(scroll, kTaskScrollBar);
    return scroll;
}
