#pragma once

// What the export suites share: the demo rows, an export whose every outside step the test
// answers, a report long enough that its PDF takes a while, and reading back what was saved.

#include "data/models/task_models.h"
#include "features/tasks/task_report_export.h"
#include "standin/task_state.h"
#include "test_env.h"

#include <QDate>
#include <QDirIterator>
#include <QFile>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>

inline const QDate kDay(2025, 5, 1);

inline TaskItem demoRow(const QString &taskId) {
    for (const QJsonValue &v : standin::demoTaskRows()) {
        if (v.toObject().value(QStringLiteral("taskId")).toString() == taskId) return TaskItem::fromJson(v.toObject());
    }
    qFatal("no demo row %s", qPrintable(taskId));
}

inline QStringList filesIn(const QString &dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

inline QString pdfText(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// An export with every outside step answered by the test: a format, a folder, a fixed day; the toasts
// are recorded. The download is the stand-in's unless replaced.
struct Export {
    std::optional<ReportFormat> format = ReportFormat::md;
    std::optional<QString> folder;
    QStringList toasts;
    ReportExportDeps deps;

    explicit Export(const QString &dir) : folder(dir) {
        deps.chooseFormat = [this](QPointer<QWidget>) -> QCoro::Task<std::optional<ReportFormat>> {
            co_return std::optional<ReportFormat>(format);
        };
        deps.pickFolder = [this](QPointer<QWidget>) -> QCoro::Task<std::optional<QString>> {
            co_return std::optional<QString>(folder);  // a copy: g++ 12 would move the member out
        };
        deps.today = [] { return kDay; };
        deps.nowMs = [] { return qint64(1746057600000); };
        deps.toast = [this](const QString &message, ToastType) { toasts << message; };
    }
    void run(QWidget *page, const TaskItem &task) {
        testenv::run(exportTaskReport(QPointer<QWidget>(page), task, deps));
    }
};

// A report long enough that its PDF takes a while to make.
inline QByteArray longReport() {
    QString md = QStringLiteral("# 长报告\n\n");
    for (int i = 1; i <= 400; ++i)
        md += QStringLiteral("## 第 %1 节\n\n本节分析市场走势与行业动态，列出要点与风险，供投研参考。").arg(i) +
              QStringLiteral("本段继续说明数据来源与口径。\n\n");
    return md.toUtf8();
}

// The page's export with the test's answers, marking when it has ended.
inline QCoro::Task<> watchedExport(QPointer<QWidget> page, TaskItem task, ReportExportDeps deps,
                                   ReportExportWatch watch, bool *ended) {
    co_await exportTaskReport(page, std::move(task), std::move(deps), std::move(watch));
    *ended = true;
}
