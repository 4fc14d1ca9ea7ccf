#pragma once

// The real folders of a report test, in one temporary folder removed with the fixture: "save",
// made at once, stands for the folder the user picks, and the private report copies go to their
// own folder below it while the fixture lives.

#include "features/chat/reports/report_download.h"

#include <QDir>
#include <QTemporaryDir>

struct ReportDirs {
    explicit ReportDirs(const QString &copies = QStringLiteral("reports")) {
        QDir().mkpath(save);
        ReportFiles::setTempReportDirForTests(filePath(copies));
    }
    ~ReportDirs() { ReportFiles::setTempReportDirForTests(QString()); }
    ReportDirs(const ReportDirs &) = delete;
    ReportDirs &operator=(const ReportDirs &) = delete;

    QString filePath(const QString &name) const { return root.filePath(name); }
    QString path() const { return root.path(); }

    QTemporaryDir root;
    const QString save = root.filePath(QStringLiteral("save"));
};
