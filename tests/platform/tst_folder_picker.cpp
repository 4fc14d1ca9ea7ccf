// The system folder picker as a user meets it: Qt's dialog in Chinese throughout (its labels and
// buttons, a folder's kind and its date), its columns whole at the size it opens with, opening in
// the user's documents and, after a choice, in the folder chosen last. Keys and clicks go to the
// dialog's window.
#include "features/chat/reports/report_download.h"
#include "test_env.h"
#include "test_main.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWindow>
#include <QtTest>

namespace {

QFileDialog *shownDialog() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible()) return d;
    return nullptr;
}

// The texts the details view shows for `name` in the dialog's current folder.
QStringList rowTexts(QFileDialog *dialog, const QString &name) {
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view) return {};
    const QAbstractItemModel *model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < model->rowCount(root); ++r) {
        if (model->index(r, 0, root).data().toString() != name) continue;
        QStringList texts;
        for (int c = 0; c < model->columnCount(root); ++c) texts << model->index(r, c, root).data().toString();
        return texts;
    }
    return {};
}

bool hasLatinLetters(const QString &s) {
    return s.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

}  // namespace

class TestFolderPicker : public QObject {
    Q_OBJECT
    std::unique_ptr<testenv::TestEnv> env_;

    // Starts a pick; the dialog is shown when this returns.
    QCoro::Task<std::optional<QString>> startPick(QFileDialog **dialog) {
        QCoro::Task<std::optional<QString>> pick = pickSaveDirectory();
        [&] { QTRY_VERIFY(shownDialog()); }();
        *dialog = shownDialog();
        return pick;
    }

private Q_SLOTS:
    void init() { env_ = std::make_unique<testenv::TestEnv>(false); }
    void cleanup() { env_.reset(); }

    void speaksChineseAndRemembersTheFolder() {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(QDir().mkpath(documents + QStringLiteral("/季度报告")));
        QVERIFY(!documents.startsWith(QDir::currentPath()));

        QFileDialog *dialog = nullptr;
        auto first = startPick(&dialog);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("选择保存位置"));
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(documents).canonicalPath());
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            QVERIFY2(!hasLatinLetters(label->text()), qPrintable(label->text()));
        for (const QPushButton *button : dialog->findChildren<QPushButton *>())
            QVERIFY2(!hasLatinLetters(button->text().remove(QStringLiteral("&C"))), qPrintable(button->text()));
        QStringList row;
        QTRY_VERIFY((row = rowTexts(dialog, QStringLiteral("季度报告"))).size() >= 4);
        QCOMPARE(row[2], QStringLiteral("文件夹"));
        QVERIFY2(!row[3].isEmpty() && !hasLatinLetters(row[3]), qPrintable(row[3]));

        // The folder's name in the name field (as an input method puts it), then Enter.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setFocus();
        name->setText(QStringLiteral("季度报告"));
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        const std::optional<QString> chosen = testenv::run(std::move(first));
        QVERIFY(chosen);
        QCOMPARE(QDir(*chosen).canonicalPath(), QDir(documents + QStringLiteral("/季度报告")).canonicalPath());

        // The next pick opens where the last one ended; Escape gives nothing.
        auto second = startPick(&dialog);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(*chosen).canonicalPath());
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        QCOMPARE(testenv::run(std::move(second)), std::optional<QString>());
    }

    // At the size the dialog opens with, the details view shows every column whole: 修改日期 and a
    // date fit inside the list, not cut off at its right edge.
    void columnsFitTheFirstSize() {
        QFileDialog *dialog = nullptr;
        auto pick = startPick(&dialog);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->directory().mkpath(QStringLiteral("季度报告")));  // wherever it opened
        QStringList row;
        QTRY_VERIFY((row = rowTexts(dialog, QStringLiteral("季度报告"))).size() >= 4);
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view && view->isVisible());
        QHeaderView *header = view->header();
        QCOMPARE(header->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("修改日期"));
        // The text of a cell stands this far in from each side; a longer one is cut with "…".
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        const QFontMetrics fm(view->font());
        const int dateWidth = std::max(fm.horizontalAdvance(row[3]), fm.horizontalAdvance(QStringLiteral("修改日期")));
        const int left = header->sectionViewportPosition(3);
        QVERIFY2(header->sectionSize(3) >= dateWidth + margins,
                 qPrintable(QStringLiteral("%1 px for %2 px of text").arg(header->sectionSize(3)).arg(dateWidth)));
        QVERIFY2(
            left + header->sectionSize(3) <= view->viewport()->width(),
            qPrintable(
                QStringLiteral("ends at %1 of %2").arg(left + header->sectionSize(3)).arg(view->viewport()->width())));
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        QCOMPARE(testenv::run(std::move(pick)), std::optional<QString>());
    }
};

MIREL_TEST_MAIN(TestFolderPicker)
#include "tst_folder_picker.moc"
