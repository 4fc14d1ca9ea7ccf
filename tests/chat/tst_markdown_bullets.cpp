// A bulleted list as the screens draw it (a chat answer, the update notes, a task report): the
// bullet stands clear of its text, in both themes.
#include "features/chat/chat_markdown_style.h"
#include "features/tasks/task_report_style.h"
#include "screenshot.h"
#include "test_main.h"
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

// The first line of `markdown` drawn on a clear image; the columns that hold ink in it. The whole
// list is saved as `shot` over the theme's canvas, to be looked at.
QList<bool> inkedColumns(const QString &markdown, const markdown::DocumentStyle &style, Brightness brightness,
                         const QString &shot) {
    QTextDocument doc;
    markdown::build(markdown, doc, style);
    doc.setTextWidth(480);
    QImage image(480, int(doc.size().height()) + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        doc.drawContents(&p);
    }
    QImage seen(image.size(), QImage::Format_ARGB32_Premultiplied);
    seen.fill(AppTheme::of(brightness).canvas);
    QPainter(&seen).drawImage(0, 0, image);
    screenshot::save(seen, shot);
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
        QTest::addColumn<QString>("shot");
        const StyleOf chat = [](Brightness b) { return chat_markdown::style(b, 1.0); };
        const StyleOf notes = [](Brightness b) { return ReleaseNotesView::styleFor(b, 1.0); };
        const StyleOf report = [](Brightness b) { return task_report::markdownStyle(b); };
        const struct {
            const char *name, *shot;
            StyleOf style;
        } styles[] = {{"chat answer", "markdown_bullets_chat", chat},
                      {"update notes", "markdown_bullets_notes", notes},
                      {"task report", "markdown_bullets_report", report}};
        for (const auto &s : styles) {
            QTest::addRow("%s, light", s.name)
                << s.style << int(Brightness::light) << QString::fromLatin1(s.shot) + QStringLiteral("_light");
            QTest::addRow("%s, dark", s.name)
                << s.style << int(Brightness::dark) << QString::fromLatin1(s.shot) + QStringLiteral("_dark");
        }
    }
    // Between the bullet's last inked column and the text's first lies at least a third of the
    // body's size, as a written "• " would leave.
    void bulletStandsClear() {
        QFETCH(StyleOf, styleOf);
        QFETCH(int, brightness);
        QFETCH(QString, shot);
        const markdown::DocumentStyle style = styleOf(Brightness(brightness));
        const QList<bool> inked = inkedColumns(
            QStringLiteral(
                "- 营收同比增长 15.7%，净利润同比增长 15.4%，盈利能力保持稳定，短期波动不改长期趋势\n- 毛利率 92.0%\n"
                "  - 直销占比提升\n\n1. 收入端\n2. 利润端"),
            style, Brightness(brightness), shot);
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

MIREL_TEST_MAIN(TestMarkdownBullets)
#include "tst_markdown_bullets.moc"
