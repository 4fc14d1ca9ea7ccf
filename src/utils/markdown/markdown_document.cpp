#include "utils/markdown/markdown_document.h"

#include "utils/markdown/markdown_builder.h"
#include "utils/markdown/markdown_tables.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>

namespace markdown {

bool isOpenableLink(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

DocumentBuilder::DocumentBuilder(QTextDocument &document) : doc_(document) {}

void DocumentBuilder::build(const Node &root, const DocumentStyle &style, int count) {
    const QList<Node> &children = root.children;
    const int end = count < 0 ? int(children.size()) : std::min(count, int(children.size()));
    int from = 0;  // the checkpoint to build from
    if (built_ && style == style_ && !checkpoints_.isEmpty()) {
        const int limit = std::min(builtCount_, end);
        int node = 0;
        // The same tree again (a long document built in steps): what is built stands.
        if (previous_.isSharedWith(children))
            node = limit;
        else
            while (node < limit && previous_[node] == children[node]) ++node;
        while (from < checkpoints_.size() && checkpoints_[from].node < node) ++from;
        // Of a table built in parts, only the parts from the first that differs.
        if (node < limit && style.tablePartRows > 0 && from < checkpoints_.size()) {
            const int part = firstChangedPart(previous_[node], children[node], style.tablePartRows);
            while (part > 0 && from + 1 < checkpoints_.size() && checkpoints_[from + 1].node == node &&
                   checkpoints_[from + 1].part <= part)
                ++from;
        }
        // What was built last is always built again: the build's end trimmed its spacing.
        from = std::min(from, int(checkpoints_.size()) - 1);
        // Removing from the end of an empty block drops that block and its format (the block
        // that remains takes the next one's), so the node that made it is built again too.
        while (from > 0 && !checkpoints_[from].fresh) {
            const QTextBlock before = doc_.findBlock(checkpoints_[from].position);
            if (!before.isValid() || before.length() > 1) break;
            --from;
        }
    }
    rebuiltFrom_ = from < checkpoints_.size() ? checkpoints_[from].node : 0;
    rebuiltFromPart_ = from < checkpoints_.size() ? checkpoints_[from].part : 0;
    buildNodes(doc_, style, children, end, from, checkpoints_);
    if (style.tablePartRows > 0) fitTables(doc_, doc_.textWidth());
    previous_ = children;
    builtCount_ = end;
    style_ = style;
    built_ = true;
}

void build(const Node &root, QTextDocument &document, const DocumentStyle &style) {
    DocumentBuilder(document).build(root, style);
}

void build(const QString &markdownText, QTextDocument &document, const DocumentStyle &style) {
    build(parse(markdownText), document, style);
}

}  // namespace markdown
