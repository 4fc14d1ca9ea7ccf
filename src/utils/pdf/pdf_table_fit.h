#pragma once

// Tables fitted to the body of a PDF page, which cannot scroll sideways as a screen does.
//
// A column asks for room for its widest word and for its text on one line up to a few characters'
// width (its whole text, when shorter), so no cell is squeezed to a character a line. A table that
// asks for more than the body first has its cells wrap to fewer characters a line, then its cell
// text made smaller step by step down to a readable floor (the table's "scale"), then the same
// with every word too long for its column broken inside itself (the layout breaks it anywhere). One
// that still does not fit is split into tables of consecutive columns at the page's size, one after
// the other, each with all the rows; each repeats the columns that label the rows (the text columns
// before the first column of figures, as many as fit beside the other columns), so every row of
// every part carries its labels.
//
// Every fitted table carries its whole width, borders included, in kTableWidthAttribute.

#include "utils/markdown/markdown_document.h"
#include "utils/markdown/markdown_tree.h"

#include <functional>

namespace pdf {

inline constexpr QLatin1String kTableWidthAttribute("width");

// The tree (from pdfTree) with every table fitted to a body of `width` (device units); `eachTable`,
// when given, is called after each table (an exception from it ends the fitting).
markdown::Node fitTablesToWidth(const markdown::Node &tree, const markdown::DocumentStyle &style, qreal width,
                                const std::function<void()> &eachTable = {});

}  // namespace pdf
