#pragma once

#include <QString>

// The application-support directory (QStandardPaths::AppLocalDataLocation for "Mirel"/"Mirel").
namespace AppPaths {
QString supportDir();                            // created when missing
QString file(const QString &name);               // supportDir() + "/" + name
void setSupportDirForTests(const QString &dir);  // empty restores the real one
// True for a text that may be used as one part of a file name: [A-Za-z0-9_-]+.
bool isSafeNamePart(const QString &part);
}  // namespace AppPaths
