#include "platform/folder_picker.h"

#include "utils/dialog_answer.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

namespace {

// Qt's file model names a folder's kind and its dates in the system's language and locale, which
// its Chinese catalogue does not cover: both are written here in Chinese.
class ChineseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::DisplayRole && index.isValid()) {
            const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
            const QModelIndex source = mapToSource(index);
            if (files && index.column() == kTypeColumn && files->isDir(source)) return QStringLiteral("文件夹");
            if (files && index.column() == kDateColumn) {
                const QDateTime modified = files->lastModified(source);
                if (modified.isValid())
                    return QLocale(QLocale::Chinese, QLocale::China)
                        .toString(modified, QStringLiteral("yyyy/M/d HH:mm"));
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

    static constexpr int kTypeColumn = 2, kDateColumn = 3;
};

// Qt sizes the date column for its own short dates ("10/29/81 02:02PM"): it is made wide enough
// for the longest of these, and the dialog wider by what the columns then lack of the list's width.
void fitDateColumn(QFileDialog *dialog) {
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view) return;
    QHeaderView *header = view->header();
    const QFontMetrics fm(view->font());
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const int text = std::max(fm.horizontalAdvance(QStringLiteral("2088/12/28 23:58")),
                              QFontMetrics(header->font()).horizontalAdvance(QStringLiteral("修改日期")));
    const int wanted = text + 2 * margins;
    if (header->sectionSize(ChineseFileColumns::kDateColumn) < wanted)
        header->resizeSection(ChineseFileColumns::kDateColumn, wanted);
    const int lacking = header->length() - view->viewport()->width();
    if (lacking > 0) dialog->resize(dialog->width() + lacking, dialog->height());
}

QString &lastChosenFolder() {
    static QString folder;
    return folder;
}

// The folder chosen last while it still exists, else the user's documents or downloads.
QString startFolder() {
    if (!lastChosenFolder().isEmpty() && QFileInfo(lastChosenFolder()).isDir()) return lastChosenFolder();
    for (const auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        if (!path.isEmpty() && QFileInfo(path).isDir()) return path;
    }
    return QDir::homePath();
}

// A window-modal dialog that is awaited, not run in a nested event loop. Qt's own dialog, so that
// it speaks the client's language: a native one speaks the system's.
class SystemFolderPicker : public FolderPicker {
public:
    QCoro::Task<std::optional<QString>> pickFolder(QString title) override {
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setProxyModel(new ChineseFileColumns(dialog));
        dialog->setDirectory(startFolder());
        dialog->open();
        fitDateColumn(dialog);
        // The dialog goes with its window: a window closed while it is open answers "rejected".
        const int result = co_await awaitDialogAnswer(dialog.data(), &QDialog::finished, int(QDialog::Rejected));
        std::optional<QString> chosen;
        if (dialog) {
            const QStringList files = dialog->selectedFiles();
            if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty()) chosen = files.first();
            dialog->deleteLater();
        }
        if (chosen) lastChosenFolder() = *chosen;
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
