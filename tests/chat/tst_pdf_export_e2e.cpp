// A long report saved as PDF from its card while the user goes on using the window: the card shows
// how far the export has come, the window answers clicks all along, and the PDF holds the report;
// leaving the conversation while it runs lets it finish, and the user hears of the saved file.
#include "design/widgets/toast.h"
#include "features/chat/reports/file_card.h"
#include "features/chat/reports/file_card_state.h"
#include "features/chat/reports/report_download.h"
#include "pdf_read.h"
#include "report_dirs.h"
#include "report_fakes.h"
#include "standin/chat_state.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QString kExportThread = QStringLiteral("thread-long-export");
const QString kExportPath = QStringLiteral("/mnt/user-data/outputs/年度长篇研究报告.md");
constexpr int kLongExportMs = 20 * 60 * 1000;  // a sanitizer build lays out 700 pages slowly

// About `bytes` of UTF-8 in sections of a heading, paragraphs, a list and a table, each marked
// with its number.
QString longReport(qsizetype bytes) {
    QString s = QStringLiteral("# 年度长篇研究报告\n\n");
    for (int i = 1; s.toUtf8().size() < bytes; ++i) {
        QString section = QStringLiteral("## 第 %1 节 行业跟踪\n\n").arg(i);
        for (int k = 0; k < 3; ++k)
            section += QStringLiteral(
                           "第%1节第%2段：行业景气度在二季度明显回升，龙头公司的市场份额继续提升，"
                           "原材料价格波动与需求不及预期是主要风险，需持续跟踪月度数据与库存变化。\n\n")
                           .arg(i)
                           .arg(k);
        section += QStringLiteral("- 第%1节要点一：收入增长\n- 第%1节要点二：利润改善\n\n").arg(i);
        section += QStringLiteral("| 指标 | 数值 |\n|---|---|\n| 第%1节营收 | %2 |\n\n").arg(i).arg(1000 + i);
        s += section;
    }
    return s;
}

QStringList toastTexts() {
    QStringList out;
    for (const ToastMessage &t : ToastNotifier::instance().state()) out << t.message;
    return out;
}

}  // namespace

class TestPdfExportE2e : public QObject {
    Q_OBJECT
    std::unique_ptr<testenv::TestEnv> env_;
    std::unique_ptr<ReportDirs> dirs_;
    QString saveDir_;
    std::unique_ptr<QWidget> window_;
    FileCard *card_ = nullptr;
    QPushButton *other_ = nullptr;
    int otherClicks_ = 0;

    // The window: the report's card and a button of something else the user does meanwhile.
    void showWindow(const QString &report) {
        standin::ChatState &s = env_->server().state<standin::ChatState>();
        if (!s.thread(kExportThread)) s.createThread(kExportThread, QJsonObject{}, QDateTime::currentDateTimeUtc());
        s.addArtifact(*s.thread(kExportThread), kExportPath, report.toUtf8(), QDateTime::currentDateTimeUtc());
        window_ = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window_.get());
        card_ = new FileCard({AttachedFile::fromServerPath(kExportPath, kExportThread)}, window_.get());
        other_ = new QPushButton(QStringLiteral("其他操作"), window_.get());
        otherClicks_ = 0;
        connect(other_, &QPushButton::clicked, this, [this] { ++otherClicks_; });
        layout->addWidget(card_);
        layout->addWidget(other_);
        window_->resize(640, 240);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // "下载" and then "PDF" in its menu, clicked as the user does.
    void startPdfExport() {
        const QPoint button = card_->downloadButtonRect().center();
        QVERIFY(userinput::click(
            card_, [this] { return card_->formatMenu() && card_->formatMenu()->isVisible(); }, button));
        FormatMenu *menu = card_->formatMenu();
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QVERIFY(userinput::click(
            menu, [this] { return card_->state().exportPercent().has_value(); }, menu->rowRect(0).center(),
            kLongExportMs));
    }

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<testenv::TestEnv>();
        dirs_ = std::make_unique<ReportDirs>();
        saveDir_ = dirs_->save;
        ToastNotifier::instance().resetForTests();
    }
    void cleanup() {
        window_.reset();
        ToastNotifier::instance().resetForTests();
        env_.reset();
        dirs_.reset();
    }

    void longReportExportsWhileTheWindowAnswers() {
        FakeFolderPicker picker;
        picker.answer = saveDir_;
        showWindow(longReport(1024 * 1024));
        startPdfExport();
        QVERIFY(card_->metaLine().startsWith(QStringLiteral("正在生成 PDF · ")));

        // While it runs, every click on the window is answered, and the card's figure moves on.
        QSet<QString> shown{card_->metaLine()};
        int clicks = 0;
        QElapsedTimer running;
        running.start();
        while (card_->state().exportPercent() && running.elapsed() < kLongExportMs) {
            const int before = otherClicks_;
            QVERIFY(userinput::click(other_, [&] { return otherClicks_ == before + 1; }));
            ++clicks;
            if (card_->state().exportPercent()) shown << card_->metaLine();
        }
        QVERIFY2(clicks >= 3, qPrintable(QString::number(clicks)));
        QVERIFY2(shown.size() >= 2, qPrintable(QStringList(shown.begin(), shown.end()).join(QLatin1Char('|'))));

        const QString pdf = saveDir_ + QStringLiteral("/年度长篇研究报告.pdf");
        QTRY_VERIFY_WITH_TIMEOUT(toastTexts().contains(QStringLiteral("PDF 已保存至: ") + pdf), kLongExportMs);
        QTRY_VERIFY(!card_->state().busy());
        QCOMPARE(card_->metaLine(), QStringLiteral("报告已完成 · 点击查看 · MD"));
        const QString text = pdfread::compactText(pdf);
        QVERIFY(text.contains(QStringLiteral("第1节第0段")));
        QVERIFY(text.contains(QStringLiteral("第%1节营收").arg(100)));
        QVERIFY(pdfread::pageCount(pdf) > 100);
    }

    // Leaving the conversation (its card goes with the window) leaves the export running: it
    // finishes, the PDF holds the report, and the user is told where it is.
    void leavingTheConversationFinishesTheExport() {
        FakeFolderPicker picker;
        picker.answer = saveDir_;
        showWindow(longReport(256 * 1024));
        startPdfExport();
        const QString pdf = saveDir_ + QStringLiteral("/年度长篇研究报告.pdf");
        QVERIFY(userinput::runInLoop([this] { window_.reset(); },
                                     [&pdf] { return toastTexts().contains(QStringLiteral("PDF 已保存至: ") + pdf); },
                                     kLongExportMs));
        QCOMPARE(toastTexts(), QStringList{QStringLiteral("PDF 已保存至: ") + pdf});
        QVERIFY(pdfread::compactText(pdf).contains(QStringLiteral("第%1节营收").arg(20)));
        QVERIFY(!env_->logLines().join(QLatin1Char('\n')).contains(QStringLiteral("PDF导出已取消")));
    }
};

MIREL_TEST_MAIN(TestPdfExportE2e)
#include "tst_pdf_export_e2e.moc"
