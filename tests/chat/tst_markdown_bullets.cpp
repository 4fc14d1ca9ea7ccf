// A bulleted list as the screens draw it (a chat answer, the update notes, a task report): the
// bullet stands clear of its text, in both themes.
#include "features/chat/chat_markdown_style.h"
#include "features/tasks/task_report_style.h"
#include "update/release_notes_view.h"
#include "utils/markdown/markdown_document.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace {

using StyleOf = std::function<markdown::DocumentStyle(Brightness)>;

// The first line of `markdown` drawn on a clear image; the columns that hold ink in it.
QList<bool> inkedColumns(const QString &markdown, const markdown::DocumentStyle &style) {
    QTextDocument doc;
    markdown::build(markdown, doc, style);
    doc.setTextWidth(480);
    QImage image(480, int(doc.size().height()) + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        doc.drawContents(&p);
    }
    const QTextBlock first = doc.begin();
    const QRectF block = doc.documentLayout()->blockBoundingRect(first);
    const QTextLine line = first.layout()->lineAt(0);
    const int top = int(block.top() + line.y()), bottom = int(block.top() + line.y() + line.height());
    QList<bool> inked(image.width(), false);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = qMax(0, top); y < qMin(image.height(), bottom) && !inked[x]; ++y)
            inked[x] = qAlpha(image.pixel(x, y)) > 96;
    }
    return inked;
}

}  // namespace

class TestMarkdownBullets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bulletStandsClear_data() {
        QTest::addColumn<StyleOf>("styleOf");
        QTest::addColumn<int>("brightness");
        const StyleOf chat = [](Brightness b) { return chat_markdown::style(b, 1.0); };
        const StyleOf notes = [](Brightness b) { return ReleaseNotesView::styleFor(b, 1.0); };
        const StyleOf report = [](Brightness b) { return task_report::markdownStyle(b); };
        for (const auto &[name, style] :
             {std::pair{"chat answer", chat}, std::pair{"update notes", notes}, std::pair{"task report", report}}) {
            QTest::addRow("%s, light", name) << style << int(Brightness::light);
            QTest::addRow("%s, dark", name) << style << int(Brightness::dark);
        }
    }
    // Between the bullet's last inked column and the text's first lies at least a third of the
    // body's size, as a written "• " would leave.
    void bulletStandsClear() {
        QFETCH(StyleOf, styleOf);
        QFETCH(int, brightness);
        const markdown::DocumentStyle style = styleOf(Brightness(brightness));
        const QList<bool> inked = inkedColumns(QStringLiteral("- 营收同比增长\n- 毛利率"), style);
        int x = 0;
        while (x < inked.size() && !inked[x]) ++x;  // the bullet
        QVERIFY2(x < inked.size(), "no bullet drawn");
        while (x < inked.size() && inked[x]) ++x;
        const int bulletEnd = x;
        while (x < inked.size() && !inked[x]) ++x;  // the text
        QVERIFY2(x < inked.size(), "no text drawn");
        const qreal size = style.body.pixelSize() > 0 ? style.body.pixelSize() : style.body.pointSizeF();
        QVERIFY2(x - bulletEnd >= size / 3,
                 qPrintable(QStringLiteral("a gap of %1 px at %2 px").arg(x - bulletEnd).arg(size)));
    }
};

QTEST_MAIN(TestMarkdownBullets)
#include "tst_markdown_bullets.moc"
