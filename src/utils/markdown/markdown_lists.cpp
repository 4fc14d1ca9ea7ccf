#include "utils/markdown/markdown_lists.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace markdown {

QString listMarkerText(const Node &list, int k, const DocumentStyle &style) {
    const Node *item = k < list.children.size() ? &list.children[k] : nullptr;
    QString task;
    if (item && item->hasAttribute(QStringLiteral("checked")) && !style.taskDoneMarker.isEmpty())
        task = item->attribute(QStringLiteral("checked")) == QLatin1String("true") ? style.taskDoneMarker
                                                                                   : style.taskOpenMarker;
    if (list.tag != QLatin1String("ol")) return task.isEmpty() ? style.bulletMarker : task;
    return QStringLiteral("%1. ").arg(list.attribute(QStringLiteral("start"), QStringLiteral("1")).toInt() + k) + task;
}

// A marker hangs in the indent; one wider than that (a number from 10 or 100 on) moves the whole
// list right, so it stays inside and the items' text stays aligned.
qreal listMarkerShift(const Node &list, const DocumentStyle &style, const QFont &markerFont) {
    const QFontMetricsF metrics(markerFont);
    qreal widest = 0;
    for (int k = 0; k < list.children.size(); ++k)
        widest = std::max(widest, metrics.horizontalAdvance(listMarkerText(list, k, style)));
    return std::max<qreal>(0, std::ceil(widest - style.listIndent));
}

}  // namespace markdown
