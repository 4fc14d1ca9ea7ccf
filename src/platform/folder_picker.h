#pragma once

// The system's folder picker behind a small interface, so tests answer it themselves.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    // The chosen folder, or none when the user cancels; a failure of the dialog is raised.
    virtual QCoro::Task<std::optional<QString>> pickFolder(QString title) = 0;

    static FolderPicker &current();
    // Tests: this picker answers instead of the system's; nullptr restores it.
    static void setForTests(FolderPicker *picker);
};
