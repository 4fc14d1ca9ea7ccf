// A running PDF export of a task's report shows its percent where it was started: beside the
// report viewer's "下载", or in place of a task row's "导出"; closing the viewer midway ends the
// export with nothing written and nothing said. Each export is held after its first page, so the
// test acts while it surely runs.
#include "design/widgets/styled_text.h"
#include "features/tasks/task_report_export.h"
#include "features/tasks/task_report_viewer.h"
#include "features/tasks/task_tree_model.h"
#include "features/tasks/task_tree_view.h"
#include "features/tasks/tasks_page.h"
#include "painted_text.h"
#include "pdf_export_hold.h"
#include "task_export_fixtures.h"
#include "task_fakes.h"
#include "tasks_page_host.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A tasks page in a shown window whose PDF exports, of a long report, are saved under `out`.
struct LongExportPage {
    QTemporaryDir out;
    Export ex{out.path()};
    bool ended = false;  // the export's coroutine has returned
    QWidget window;
    TasksPage *page = nullptr;

    LongExportPage() {
        ex.format = ReportFormat::pdf;
        ex.deps.download = [](QString) -> QCoro::Task<HttpResponse> {
            HttpResponse r;
            r.status = 200;
            r.body = longReport();
            co_return r;
        };
        TasksPageOptions options = testTasksPageOptions();
        options.overlays.exportReport = [deps = ex.deps, this](QPointer<QWidget> on, TaskItem task,
                                                               ReportExportWatch watch) {
            return watchedExport(std::move(on), std::move(task), deps, std::move(watch), &ended);
        };
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new TasksPage(options, &window);
        layout->addWidget(page);
        window.resize(1200, 800);
        window.show();
    }
};

}  // namespace

class TestTaskExportProgress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two exports of one task overlap: the row shows the newer one while it runs, and the one that
    // ends first takes nothing of the other's away.
    void overlappingExportsOfOneTask_data() {
        QTest::addColumn<bool>("olderEndsFirst");
        QTest::newRow("older ends first") << true;
        QTest::newRow("newer ends first") << false;
    }
    void overlappingExportsOfOneTask() {
        QFETCH(bool, olderEndsFirst);
        const TaskItem task = manyRows(QStringLiteral("t"), 1).first();
        TaskTreeModel model;
        model.setContent({TreeGroup{task, {}}}, false, std::nullopt);
        const auto shown = [&] { return model.entry(0).exportPercent(task.taskId); };
        model.setExportPercent(task.taskId, 1, 60);
        model.setExportPercent(task.taskId, 2, 10);
        QCOMPARE(shown(), std::optional<int>(10));
        model.setExportPercent(task.taskId, olderEndsFirst ? 1 : 2, std::nullopt);
        QCOMPARE(shown(), std::optional<int>(olderEndsFirst ? 10 : 60));
        model.setExportPercent(task.taskId, olderEndsFirst ? 2 : 1, olderEndsFirst ? 40 : 80);
        QCOMPARE(shown(), std::optional<int>(olderEndsFirst ? 40 : 80));
        model.setExportPercent(task.taskId, olderEndsFirst ? 2 : 1, std::nullopt);
        QCOMPARE(shown(), std::optional<int>());
    }

    // A PDF export started from the viewer shows its percent beside "下载" while it runs; closing the
    // viewer then ends it with nothing written and nothing said.
    void viewerExportProgress_data() {
        QTest::addColumn<bool>("closeMidway");
        QTest::newRow("left to finish") << false;
        QTest::newRow("viewer closed midway") << true;
    }
    void viewerExportProgress() {
        QFETCH(bool, closeMidway);
        testenv::TestEnv env;
        std::optional<PdfExportHold> hold;
        if (closeMidway) hold.emplace();
        LongExportPage f;
        TasksPage *page = f.page;
        page->state()->openReport(demoRow(QStringLiteral("cron-next-102")));
        QPointer viewer = qobject_cast<TaskReportViewer *>(page->overlay(QStringLiteral("report")));
        QVERIFY(viewer);
        QTRY_COMPARE(viewer->phase(), TaskReportViewer::Phase::content);
        QVERIFY(!viewer->exportProgress()->isVisible());
        QVERIFY(userinput::click(viewer->downloadButton()));
        const QRegularExpression shown(QStringLiteral("^正在生成 PDF · (\\d+)%$"));
        if (closeMidway) {
            // The export waits after its first page until the viewer has gone.
            QTRY_COMPARE_WITH_TIMEOUT(hold->waiting(), 1, 120000);
            QTRY_VERIFY(viewer->exportProgress()->isVisible());
            // Past the layout, the label follows the pages written.
            const auto percent = [&] {
                const QRegularExpressionMatch m = shown.match(viewer->exportProgress()->text());
                return m.hasMatch() ? m.captured(1).toInt() : -1;
            };
            QTRY_VERIFY2(percent() >= 50, qPrintable(viewer->exportProgress()->text()));
            QVERIFY(userinput::click(viewer->closeButton()));
            QTRY_VERIFY(!viewer);
            hold->release();
            QTRY_VERIFY_WITH_TIMEOUT(f.ended, 120000);
            QCOMPARE(f.ex.toasts, QStringList());
            QCOMPARE(filesIn(f.out.path()), QStringList());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(f.ended, 120000);
            QVERIFY(viewer);
            QVERIFY(!viewer->exportProgress()->isVisible());
            const QString pdf =
                report_export::targets(f.out.path(), demoRow(QStringLiteral("cron-next-102")).taskName, kDay).pdf;
            QCOMPARE(f.ex.toasts, QStringList{QStringLiteral("PDF 已保存: ") + pdf});
            QVERIFY(pdfText(pdf).contains(QStringLiteral("第 400 节")));
        }
    }

    // A PDF export started from a row's "导出" shows its percent in place of that label while it
    // runs, and the label comes back once the file is saved.
    void rowExportProgress() {
        testenv::TestEnv env;
        PdfExportHold hold;
        LongExportPage f;
        TasksPage *page = f.page;
        page->state()->start();
        TaskTreeModel *model = page->treeModel();
        // The group that holds the finished run.
        const auto groupRow = [model] {
            for (int i = 0; i < model->rowCount(); ++i)
                if (!model->entry(i).isFooter && childIndex(model->entry(i), QStringLiteral("cron-next-108")) >= 0)
                    return i;
            return -1;
        };
        QTRY_VERIFY(groupRow() >= 0);
        const int row = groupRow();
        if (!model->entry(row).expanded) QVERIFY(clickButton(page->tree(), row, RowAction::toggle));
        const int child = childIndex(model->entry(row), QStringLiteral("cron-next-108"));
        // The label as the row paints it: the text drawn in the button after its icon.
        const auto label = [&] {
            const std::optional<QRect> r = page->tree()->buttonRect(row, RowAction::exportReport, child);
            if (!r) return QStringLiteral("<no button>");
            QString last = QStringLiteral("<nothing painted>");
            for (const painted::TextRun &run : painted::runs(page->tree()->viewport(), *r))
                if (r->contains(run.at.toPoint())) last = run.text;
            return last;
        };
        QCOMPARE(label(), QStringLiteral("导出"));
        QVERIFY(clickButton(page->tree(), row, RowAction::exportReport, child));

        QTRY_COMPARE_WITH_TIMEOUT(hold.waiting(), 1, 120000);
        const QRegularExpression shown(QStringLiteral("^正在生成 PDF · (\\d+)%$"));
        // Past the layout, the label follows the pages written.
        const auto percent = [&] {
            const QRegularExpressionMatch m = shown.match(label());
            return m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        QTRY_VERIFY2(percent() >= 50, qPrintable(label()));
        hold.release();
        QTRY_VERIFY_WITH_TIMEOUT(f.ended, 120000);
        QTRY_COMPARE(label(), QStringLiteral("导出"));
        const QString pdf =
            report_export::targets(f.out.path(), demoRow(QStringLiteral("cron-next-108")).taskName, kDay).pdf;
        QCOMPARE(f.ex.toasts, QStringList{QStringLiteral("PDF 已保存: ") + pdf});
        QVERIFY(pdfText(pdf).contains(QStringLiteral("第 400 节")));
    }
};

MIREL_TEST_MAIN(TestTaskExportProgress)
#include "tst_task_export_progress.moc"
