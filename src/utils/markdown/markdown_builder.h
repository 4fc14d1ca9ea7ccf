#pragma once

// The cursor builder under DocumentBuilder: how each kind of node (paragraphs, headings, lists,
// code blocks, quotes, rules, tables and inline text) is written into a document in a style.
// DocumentBuilder decides from which node a build starts; this writes the nodes from there on.

#include "utils/markdown/markdown_document.h"

namespace markdown {

// Builds `children` up to (not including) node `end` from the checkpoint `from` on: from the start
// of an emptied document (0), or in place of what the build before made from that node (or part of
// a table) on. `checkpoints` keeps where each node (and each later part of a table built in parts)
// starts.
void buildNodes(QTextDocument &document, const DocumentStyle &style, const QList<Node> &children, int end, int from,
                QList<DocumentBuilder::Checkpoint> &checkpoints);

}  // namespace markdown
