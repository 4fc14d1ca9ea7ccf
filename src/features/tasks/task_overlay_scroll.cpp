/*
 * Builds the scroll area that holds a task overlay's body. The content is sized to the viewport's
 * width, the horizontal bar is off, and the task lists' slim bar is used.
 */
#include "features/tasks/task_overlay_scroll.h"

#include <QScrollArea>

QScrollArea *taskOverlayScroll(QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(scroll, kTaskScrollBar);
    return scroll;
}
