#include "platform/folder_picker.h"

#include "utils/dialog_answer.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace {

// A window-modal dialog that is awaited, not run in a nested event loop.
class SystemFolderPicker : public FolderPicker {
public:
    QCoro::Task<std::optional<QString>> pickFolder(QString title) override {
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->open();
        // The dialog goes with its window: a window closed while it is open answers "rejected".
        const int result = co_await awaitDialogAnswer(dialog.data(), &QDialog::finished, int(QDialog::Rejected));
        std::optional<QString> chosen;
        if (dialog) {
            const QStringList files = dialog->selectedFiles();
            if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty()) chosen = files.first();
            dialog->deleteLater();
        }
        co_return chosen;
    }
};

FolderPicker *&folderPickerOverride_() {
    static FolderPicker *picker = nullptr;
    return picker;
}

}  // namespace

FolderPicker &FolderPicker::current() {
    static SystemFolderPicker system;
    return folderPickerOverride_() ? *folderPickerOverride_() : system;
}

void FolderPicker::setForTests(FolderPicker *picker) {
    folderPickerOverride_() = picker;
}
