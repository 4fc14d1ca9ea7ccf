// The report file card on screen: what it shows per group, the "下载" menu, taps, the busy state,
// the bubble's file area, a seeded report of the stand-in opened and saved as MD and PDF from an
// answer, and pictures of the card in both themes.
#include "bubble_samples.h"
#include "data/api/conversation_api.h"
#include "design/tokens/report_palette.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/toast.h"
#include "features/chat/bubble_avatar.h"
#include "features/chat/bubble_notices.h"
#include "features/chat/clamped_text.h"
#include "features/chat/copy_button.h"
#include "features/chat/message_bubble.h"
#include "features/chat/reports/file_card.h"
#include "features/chat/reports/file_card_state.h"
#include "features/chat/reports/report_download.h"
#include "pdf_read.h"
#include "report_dirs.h"
#include "report_fakes.h"
#include "screenshot.h"
#include "standin/chat_state.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/async.h"
#include "utils/pdf/font_locator.h"
#include "utils/pdf/md_to_pdf_converter.h"

#include <QCoro/QCoroSignal>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using standin::Reply;

namespace {

// Thread id shared by every card's files and by the thread the server holds artifacts for.
const QString kThread = QStringLiteral("thread-card");
// Server-side folder prefix. A file's server path is this prefix followed by the file name.
const QString kOutputs = QStringLiteral("/mnt/user-data/outputs/");
// A thread id the test server is seeded with. Listing its artifacts yields exactly one report.
const QString kSeededAgent = QStringLiteral("5b1f0c2e-8d3a-4f6b-9a21-0c7e4d2f1a02");

AttachedFile file(const QString &name) {
    return AttachedFile::fromServerPath(kOutputs + name, kThread);
}

// Returns empty bytes when the file cannot be opened, so a missing file compares as empty.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A null widget yields an empty list, so a missing file area counts as zero cards.
QList<FileCard *> cardsOf(QWidget *w) {
    return w ? w->findChildren<FileCard *>() : QList<FileCard *>();
}

// Collects the message text of each toast the notifier currently holds, in its own order.
QStringList toastTexts() {
    QStringList out;
    for (const ToastMessage &t : ToastNotifier::instance().state()) out << t.message;
    return out;
}

// A folder picker that answers only when its gate opens.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void open();
};

// While alive, this picker is registered as the folder picker and removes itself on destruction.
// Each pickFolder call waits for gate.open and then answers nullopt, so a save stays busy until
// the gate fires.
class HangingPicker : public FolderPicker {
public:
    HangingPicker() { FolderPicker::setForTests(this); }
    ~HangingPicker() override { FolderPicker::setForTests(nullptr); }
    Gate gate;
    QCoro::Task<std::optional<QString>> pickFolder(QString) override {
        co_await qCoro(&gate, &Gate::open);
        co_return std::nullopt;
    }
};

}  // namespace

// Registers Brightness with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(Brightness)

class TestFileCard : public QObject {
    Q_OBJECT

    std::unique_ptr<testenv::TestEnv> env_;
    // Temporary report folders, rebuilt in init for every test. saveDir_ is the folder the fake
    // pickers answer with.
    std::unique_ptr<ReportDirs> dirs_;
    QString saveDir_;

    // Creates the thread the first time it is needed, then stores the content under the full
    // server path, which is where the card's download route looks.
    void addArtifact(const QString &name, const QByteArray &content) {
        standin::ChatState &s = env_->server().state<standin::ChatState>();
        if (!s.thread(kThread)) s.createThread(kThread, QJsonObject{}, QDateTime::currentDateTimeUtc());
        s.addArtifact(*s.thread(kThread), kOutputs + name, content, QDateTime::currentDateTimeUtc());
    }

    // A card for the file in a shown host, with its format menu opened by a click on "下载"; null
    // when the menu never showed.
    static FileCard *showCardWithMenu(QWidget &host, const QString &name) {
        auto *card = new FileCard({file(name)}, &host);
        host.resize(600, 100);
        card->resize(480, FileCard::kHeight);
        host.show();
        // A card whose window was never exposed cannot be clicked reliably, so the helper gives up
        // with null.
        if (!QTest::qWaitForWindowExposed(&host)) return nullptr;
        if (!userinput::click(card, {}, card->downloadButtonRect().center())) return nullptr;
        // The menu is polled for rather than checked at once after the click.
        const bool shown = QTest::qWaitFor([card] { return card->formatMenu() && card->formatMenu()->isVisible(); });
        return shown ? card : nullptr;
    }

private Q_SLOTS:
    // Light is the default theme. Tests that switch themes set it back to light afterwards.
    void initTestCase() { screenshot::applyTheme(Brightness::light); }
    // Toasts are cleared here so toastTexts reports only what the current test caused.
    void init() {
        env_ = std::make_unique<testenv::TestEnv>();
        dirs_ = std::make_unique<ReportDirs>();
        saveDir_ = dirs_->save;
        ToastNotifier::instance().resetForTests();
    }
    void cleanup() {
        // Clears the file-area factory that installFileCards registers, so a bubble in a later
        // test builds no cards unless that test installs them again.
        MessageBubble::setFileAreaFactory({});
        ToastNotifier::instance().resetForTests();
        env_.reset();
        dirs_.reset();
    }

    // The meta line lists each extension in the group. "点击查看" appears for kinds a tap can open and
    // is left out for a kind that is only saved, and a name without an extension lists none. An
    // .md and a .pdf with the same stem form one report named after the stem, with the PDF badge.
    void contents_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("meta");
        QTest::addColumn<bool>("pdfBadge");
        QTest::newRow("markdown and pdf")
            << QStringList{QStringLiteral("周报.md"), QStringLiteral("周报.pdf")} << QStringLiteral("周报")
            << QStringLiteral("报告已完成 · 点击查看 · MD · PDF") << true;
        QTest::newRow("spreadsheet") << QStringList{QStringLiteral("data.xlsx")} << QStringLiteral("data")
                                     << QStringLiteral("报告已完成 · 点击查看 · XLSX") << false;
        QTest::newRow("kind that is only saved") << QStringList{QStringLiteral("tool.exe")} << QStringLiteral("tool")
                                                 << QStringLiteral("报告已完成 · EXE") << false;
        QTest::newRow("no extension") << QStringList{QStringLiteral("README")} << QStringLiteral("README")
                                      << QStringLiteral("报告已完成") << false;
    }
    void contents() {
        QFETCH(QStringList, names);
        QFETCH(QString, name);
        QFETCH(QString, meta);
        QFETCH(bool, pdfBadge);
        QList<AttachedFile> files;
        for (const QString &n : names) files << file(n);
        FileCard card(files);
        QCOMPARE(card.state().reportName(), name);
        QCOMPARE(card.metaLine(), meta);
        QCOMPARE(card.state().hasPdf(), pdfBadge);
        QCOMPARE(card.height(), FileCard::kHeight);
        QVERIFY(card.maximumWidth() <= FileCard::kMaxWidth);
    }

    // The button is drawn where a tap finds it, in either theme: its fill just inside the rect
    // that takes the taps, the card's just outside it.
    void downloadButtonIsDrawnWhereItIsHit_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }
    // The fill is sampled two pixels inside each edge of the hit rect and just past each edge. The
    // inner samples must match the button fill and the outer ones the card fill for the theme
    // under test.
    void downloadButtonIsDrawnWhereItIsHit() {
        QFETCH(Brightness, brightness);
        auto *card = new FileCard({file(QStringLiteral("周报.md"))});
        const screenshot::Shot shot = screenshot::render(card, brightness, 600);
        const ReportPalette::FileCardStyle s = ReportPalette::fileCard(brightness);
        const QRect b = card->downloadButtonRect();
        QVERIFY(QRect(QPoint(0, 0), card->size()).contains(b));
        const int y = b.center().y();
        QVERIFY(screenshot::near(shot.at(b.left() + 2, y), s.buttonFill));
        QVERIFY(screenshot::near(shot.at(b.right() - 2, y), s.buttonFill));
        QVERIFY(screenshot::near(shot.at(b.left() - 2, y), s.fill));
        QVERIFY(screenshot::near(shot.at(b.right() + 3, y), s.fill));
        delete shot.host;
        // Restores the default theme so later tests render in light.
        screenshot::applyTheme(Brightness::light);
    }

    // "下载" opens the menu below itself; its entries start the PDF and MD saves.
    void downloadMenu() {
        // With this picker's default answer, choosing a format records the picker's title but
        // saves nothing.
        FakeFolderPicker picker;  // cancels
        QWidget host;
        FileCard *card = showCardWithMenu(host, QStringLiteral("周报.md"));
        QVERIFY(card);
        FormatMenu *menu = card->formatMenu();
        const QPoint below = card->mapToGlobal(card->downloadButtonRect().bottomRight());
        // The menu opens below the button, with its right edge lined up with the button's right
        // edge to within one pixel.
        QVERIFY(menu->geometry().top() > below.y());
        QVERIFY(qAbs(menu->geometry().right() - below.x()) <= 1);
        // The entries are static and ordered PDF first and MD second, which is why row 0 starts a
        // PDF save and row 1 an MD save.
        QCOMPARE(FormatMenu::entries().size(), 2);
        QCOMPARE(FormatMenu::entries()[0].label + FormatMenu::entries()[0].hint, QStringLiteral("PDF适合打印和分享"));
        QCOMPARE(FormatMenu::entries()[1].label + FormatMenu::entries()[1].hint,
                 QStringLiteral("MD适合编辑和查看源文"));
        // Choosing a row asks the picker once and closes the menu. A fresh click on "下载" opens a
        // new one.
        QVERIFY(userinput::click(menu, {}, menu->rowRect(0).center()));
        QTRY_COMPARE(picker.titles.size(), 1);
        QTRY_VERIFY(!card->formatMenu());
        QVERIFY(userinput::click(card, {}, card->downloadButtonRect().center()));
        QTRY_VERIFY(card->formatMenu());
        QVERIFY(userinput::click(card->formatMenu(), {}, card->formatMenu()->rowRect(1).center()));
        QTRY_COMPARE(picker.titles.size(), 2);
        // A cancelled pick shows no toast.
        QVERIFY(toastTexts().isEmpty());
    }

    // A file route whose answer cannot be the report sent no report: the download chosen from the
    // card's menu says it failed and saves nothing, as MD or as PDF.
    void refusedDownloadSavesNothing_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("entry");  // 0: PDF, 1: MD
        QTest::addColumn<QString>("toast");
        const QByteArray json = "application/json";
        const QByteArray page =
            "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head><body>502</body></html>";
        const QString failed = QStringLiteral("下载失败，请重试");
        const QString unreadable = QStringLiteral("PDF 下载失败：服务器返回了无法识别的内容");
        // Each row's answer cannot be the report. The MD save gives the generic failure toast for
        // a refusal sent with HTTP 200 (at the top level or inside data), an HTML page, a 204 with
        // no body, or cut-off JSON. The PDF save of the HTML page gives the more specific
        // "unrecognised content" toast.
        QTest::newRow("a refusal") << QByteArray(R"({"code":404,"message":"文件不存在"})") << json << 200 << 1
                                   << failed;
        QTest::newRow("a refusal inside data")
            << QByteArray(R"({"code":200,"data":{"code":403,"message":"无权下载"}})") << json << 200 << 1 << failed;
        QTest::newRow("a gateway's page") << page << QByteArray("text/html") << 200 << 1 << failed;
        QTest::newRow("204") << QByteArray() << QByteArray("text/markdown") << 204 << 1 << failed;
        QTest::newRow("cut-off JSON") << QByteArray("{\"code\":200,\"data\":\"# 周") << json << 200 << 1 << failed;
        QTest::newRow("PDF of a gateway's page") << page << QByteArray("text/html") << 200 << 0 << unreadable;
    }
    void refusedDownloadSavesNothing() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(int, status);
        QFETCH(int, entry);
        QFETCH(QString, toast);
        FakeFolderPicker picker;
        picker.answer = saveDir_;
        addArtifact(QStringLiteral("周报.md"), "# 周报\n");
        // Every GET under the thread's artifact route returns this row's body, type and status in
        // place of the stored artifact.
        env_->server().script("GET", QStringLiteral("/api/deerflow/api/threads/:id/artifacts/*"),
                              Reply::raw(body, type, status));
        QWidget host;
        FileCard *card = showCardWithMenu(host, QStringLiteral("周报.md"));
        QVERIFY(card);
        // The click's helper waits until a toast has appeared before the checks run.
        QVERIFY(userinput::click(
            card->formatMenu(), [] { return !toastTexts().isEmpty(); }, card->formatMenu()->rowRect(entry).center()));
        QCOMPARE(toastTexts(), QStringList{toast});
        QVERIFY(QDir(saveDir_).entryList(QDir::Files).isEmpty());
        // The busy state clears after the failure, so the card accepts taps again.
        QTRY_VERIFY(!card->state().busy());
    }

    // A tap fetches and opens; while that runs the card shows a spinner and ignores taps and the menu.
    void tapOpensAndBusyIgnoresTaps() {
        FakeOpener opener;
        addArtifact(QStringLiteral("r.md"), "# r\n");
        // The reply is delayed so that the fetch is still running when the second tap and the
        // click on "下载" arrive.
        env_->server().script(
            "GET", QStringLiteral("/api/deerflow/api/threads/:id/artifacts/*"),
            [](const standin::Request &) { return Reply::raw("# r\n").after(300); }, 1);
        QWidget host;
        auto *card = new FileCard({file(QStringLiteral("r.md"))}, &host);
        card->resize(480, FileCard::kHeight);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(!card->spinner()->isVisible());
        QVERIFY(userinput::click(card, {}, QPoint(100, 30)));
        QTRY_VERIFY(card->state().busy());
        QVERIFY(card->spinner()->isVisible());
        // Neither a tap nor a click on "下载" during the fetch starts anything. No menu is created.
        QVERIFY(userinput::click(card, {}, QPoint(100, 30)));
        QVERIFY(userinput::click(card, {}, card->downloadButtonRect().center()));
        QVERIFY(!card->formatMenu());
        QTRY_VERIFY(!card->state().busy());
        QVERIFY(!card->spinner()->isVisible());
        QTRY_COMPARE(opener.opened.size(), 1);
        // Exactly one request reached the artifact's path, here
        // /api/deerflow/api/threads/thread-card/artifacts/mnt/user-data/outputs/r.md, so the
        // ignored tap fetched nothing.
        QCOMPARE(env_->server()
                     .requestsTo(QStringLiteral("/api/deerflow/api/threads/") + kThread + QStringLiteral("/artifacts") +
                                 kOutputs + QStringLiteral("r.md"))
                     .size(),
                 1);
    }

    void fileAreaOfAnAnswer() {
        ChatMessage m = samples::assistant(QStringLiteral("报告已生成"));
        // A message without attached files gets no file area at all.
        QVERIFY(!makeFileArea(m, nullptr));
        m.attachedFiles = {file(QStringLiteral("周报.md")), file(QStringLiteral("data.xlsx")),
                           file(QStringLiteral("周报.pdf"))};
        std::unique_ptr<QWidget> area(makeFileArea(m, nullptr));
        const QList<FileCard *> cards = cardsOf(area.get());
        // Three files make two cards. 周报.md and 周报.pdf share the first card and data.xlsx has its
        // own, in the order the files first appear.
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0]->state().files().size(), 2);
        QCOMPARE(cards[0]->state().reportName(), QStringLiteral("周报"));
        QCOMPARE(cards[1]->state().reportName(), QStringLiteral("data"));

        // Registered, the bubble shows them, and new cards when the files change.
        installFileCards();
        MessageBubble bubble(m);
        QCOMPARE(cardsOf(bubble.fileArea()).size(), 2);
        m.attachedFiles.append(file(QStringLiteral("附录.md")));
        // setMessage rebuilds the area from the new file list, so adding 附录.md gives a third card.
        bubble.setMessage(m);
        QCOMPARE(cardsOf(bubble.fileArea()).size(), 3);
    }

    // The seeded research answer of the stand-in: its report opened, saved as MD and as PDF.
    void seededReportFromAnAnswer() {
        FakeFolderPicker picker;
        FakeOpener opener;
        picker.answer = saveDir_;
        ConversationApi api;
        // testenv::run waits for the coroutine and returns its result.
        const QJsonArray artifacts = testenv::run(api.listThreadArtifacts(kSeededAgent));
        QCOMPARE(artifacts.size(), 1);
        const QString path = artifacts[0].toObject().value(QStringLiteral("virtual_path")).toString();
        ChatMessage m = samples::assistant(QStringLiteral("已完成宁德时代产业链研究。"));
        m.attachedFiles = {AttachedFile::fromServerPath(path, kSeededAgent)};
        installFileCards();
        MessageBubble bubble(m);
        const QList<FileCard *> cards = cardsOf(bubble.fileArea());
        QCOMPARE(cards.size(), 1);
        FileCardState &state = cards[0]->state();
        QCOMPARE(state.reportName(), QStringLiteral("宁德时代产业链研究报告"));

        // Opening fetches the report and hands a local copy to the opener, which records the path
        // with native separators.
        testenv::run(state.handleOpen());
        QTRY_COMPARE(opener.opened.size(), 1);
        const QByteArray original = readAll(QDir::fromNativeSeparators(opener.opened[0]));
        QVERIFY(QString::fromUtf8(original).contains(QStringLiteral("宁德时代(300750)产业链研究报告")));

        testenv::run(state.downloadByFormat(QStringLiteral("md")));
        const QString md = saveDir_ + QStringLiteral("/宁德时代产业链研究报告.md");
        // The saved Markdown is the fetched original with the risk disclaimer appended, byte for
        // byte in UTF-8.
        QCOMPARE(readAll(md), MdToPdfConverter::appendRiskDisclaimerToMarkdown(QString::fromUtf8(original)).toUtf8());

        testenv::run(state.downloadByFormat(QStringLiteral("pdf")));
        const QString pdf = saveDir_ + QStringLiteral("/宁德时代产业链研究报告.pdf");
        // The PDF's extracted text holds the heading and body text and the disclaimer exactly
        // once, and its Title metadata is the report name.
        const QString text = pdfread::compactText(pdf);
        QVERIFY2(text.contains(QStringLiteral("宁德时代(300750)产业链研究报告")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("锂资源天齐锂业企稳")));
        QCOMPARE(pdfread::count(text, QStringLiteral("澜策®为投研辅助工具")), 1);
        QCOMPARE(pdfread::info(pdf).value(QStringLiteral("Title")), QStringLiteral("宁德时代产业链研究报告"));
        pdfread::page(pdf, 1, 80, QStringLiteral("file_card_seeded_pdf"));
        // One toast per save, in the order the saves ran, each naming the file it wrote.
        QCOMPARE(toastTexts(),
                 (QStringList{QStringLiteral("报告已保存至: ") + md, QStringLiteral("PDF 已保存至: ") + pdf}));

        // The next tap opens the saved Markdown copy.
        testenv::run(state.handleOpen());
        QTRY_COMPARE(opener.opened.size(), 2);
        // Compared with the native-separator form, since that is the form the opener records.
        QCOMPARE(opener.opened[1], QDir::toNativeSeparators(md));
    }

    // A report the export would lay out but not draw whole (its font reaches below its lines):
    // the card says why the PDF failed, and no PDF is left or recorded.
    void pdfThatWouldLoseTextIsNotSaved() {
        FakeFolderPicker picker;
        picker.answer = saveDir_;
        const QString fontPath = dirs_->filePath(QStringLiteral("deep_descent.otf"));
        QVERIFY(pdfread::writeDeepDescentFont(fontPath));
        // The locator is built from this one font path, and the converter uses it until it is
        // reset below.
        pdf::FontLocator locator({{{fontPath, {}}}, {{fontPath, {}}}});
        MdToPdfConverter::setFontLocatorForTests(&locator);
        QString report = QStringLiteral("# 周报\n\n");
        // Forty long paragraphs give the export many lines to lay out in the font whose glyphs
        // reach below their lines.
        for (int i = 0; i < 40; ++i)
            report += QStringLiteral("本周行业景气度持续回升，龙头公司的市场份额继续提升，盈利能力保持稳定。\n\n");
        addArtifact(QStringLiteral("周报.md"), report.toUtf8());
        FileCard card({file(QStringLiteral("周报.md"))});

        testenv::run(card.state().downloadByFormat(QStringLiteral("pdf")));
        // Reset straight after the await, before any check that could end the test early, so later
        // tests use the default fonts.
        MdToPdfConverter::setFontLocatorForTests(nullptr);
        const QStringList toasts = toastTexts();
        QCOMPARE(toasts.size(), 1);
        QVERIFY2(toasts.first().startsWith(QStringLiteral("PDF 下载失败：部分文字无法在页面上画出：")),
                 qPrintable(toasts.first()));
        // A refused PDF leaves no file in the save folder and logs an ERROR from MdToPdf.
        QVERIFY(QDir(saveDir_).entryList(QDir::Files).isEmpty());
        QVERIFY(
            env_->logLines().join(QLatin1Char('\n')).contains(QStringLiteral("[ERROR] [MdToPdf] PDF转换/保存异常")));
    }

    void pictures() {
        // Declared first so it is destroyed last, after the page whose save waits on it.
        HangingPicker hanging;
        auto make = [] {
            ChatMessage m = samples::assistant(QStringLiteral("已完成研究，报告见下方。"));
            // Four files give three cards in the bubble: the .md/.pdf pair, the spreadsheet, and a
            // name long enough to test how the card handles overflow.
            m.attachedFiles = {
                file(QStringLiteral("贵州茅台(600519)深度研究报告.md")),
                file(QStringLiteral("贵州茅台(600519)深度研究报告.pdf")), file(QStringLiteral("财务数据.xlsx")),
                file(QStringLiteral("一个名字非常非常长的行业产业链上下游深度跟踪研究报告第三季度修订版.md"))};
            auto *page = new QWidget();
            auto *l = new QVBoxLayout(page);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(16);
            l->addWidget(new MessageBubble(m));
            auto *busy = new FileCard({file(QStringLiteral("正在保存.md"))}, page);
            l->addWidget(busy, 0, Qt::AlignLeft);
            auto *menuRow = new QHBoxLayout();
            // A FormatMenu placed in the layout so the picture shows its rows without clicking
            // "下载".
            menuRow->addWidget(new FormatMenu(page, false));
            menuRow->addStretch();
            l->addLayout(menuRow);
            // Busy: a save waits for its folder.
            detach(busy->state().downloadByFormat(QStringLiteral("md")));
            return page;
        };
        installFileCards();
        // Each theme's picture must exist and differ from the other.
        const auto [light, dark] = screenshot::renderBoth(make, QStringLiteral("file_cards"), 900);
        QVERIFY(!light.isNull() && !dark.isNull());
        QVERIFY(light != dark);
        // Opening the gate lets each pending save finish with a cancelled pick.
        Q_EMIT hanging.gate.open();
    }
};

MIREL_TEST_MAIN(TestFileCard)
#include "tst_file_card.moc"
