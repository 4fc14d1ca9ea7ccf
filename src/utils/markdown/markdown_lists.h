#pragma once

// The markers a list's items are written with, where the style writes them (numbers, a bullet
// text, the marks of a task list) rather than leaving them to Qt's lists.

#include "utils/markdown/markdown_document.h"

namespace markdown {

// The marker written before item `k` of `list`: its number, or the style's bullet ("" for the
// list's own discs); for a task item with the style's task marks, the mark of its state (after the
// number in an ordered list).
QString listMarkerText(const Node &list, int k, const DocumentStyle &style);

// How far a list (an "ol" or "ul" node) moves right so that its widest marker, written in
// `markerFont` and hanging in the indent, stays inside: 0 where every marker fits the indent.
qreal listMarkerShift(const Node &list, const DocumentStyle &style, const QFont &markerFont);

}  // namespace markdown
