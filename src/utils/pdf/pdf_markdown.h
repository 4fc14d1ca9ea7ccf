#pragma once

// How a Markdown report is laid out on a PDF page: the element tree reduced to what the page shows,
// and the document style of the page.
//
// Blocks: headings, paragraphs, lists, code blocks, quotes, rules and tables; a text node on its own
// is a paragraph of its trimmed text, any other element a paragraph of its inline runs; images and
// blocks left without text are dropped. Ordered lists keep their start number, and a list item keeps
// its nested lists (their own indented rows) and other blocks, and a task item its state. Table
// cells hold their plain text and line breaks; the first row is the header row (bold), the rest
// body rows.
// Inline runs: bold, emphasis and code hold their plain text (formatting nested in them is dropped);
// a link is its text followed by " (<href>)" when it has an address, and is not clickable; line
// breaks stay; any other element gives its children's runs.

#include "utils/markdown/markdown_document.h"
#include "utils/markdown/markdown_tree.h"
#include "utils/pdf/pdf_table_fit.h"

#include <functional>

namespace pdf {

// `drawable` gives each text as the fonts can draw it (PdfFonts::shownText): every text of the
// tree passes through it once. Empty: texts are kept as they are.
markdown::Node pdfTree(const markdown::Node &root, const std::function<QString(const QString &)> &drawable = {});

// The page's style in the family's regular and bold faces; sizes are given in points and set in
// device units of `unitsPerPoint`.
markdown::DocumentStyle pdfStyle(const QString &family, qreal unitsPerPoint);

QFont pdfFont(const QString &family, qreal points, bool bold, qreal unitsPerPoint);

}  // namespace pdf
