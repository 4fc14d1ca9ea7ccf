#pragma once

// The working part of a report file card: one group of an answer's files, the busy flag and the
// copies this card has saved or fetched, and the save, convert and open flows. The card widget
// only shows this state and starts its flows.

#include "data/models/attached_file.h"
#include "utils/pdf/md_to_pdf_converter.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

class DioClient;

class FileCardState : public QObject {
    Q_OBJECT
public:
    explicit FileCardState(QList<AttachedFile> files, DioClient *client = nullptr, QObject *parent = nullptr);
    // An export under way goes on when the card goes, and tells the user how it ended.
    ~FileCardState() override;

    const QList<AttachedFile> &files() const { return files_; }
    QString reportName() const;
    QStringList formats() const;  // lower case, first seen first
    bool hasPdf() const { return formats().contains(QStringLiteral("pdf")); }
    // The file the menu and opening work on: the group's Markdown file, else its first file.
    AttachedFile source() const;
    // The source is of a kind the system's program may open; other files can only be saved.
    bool canOpen() const;

    bool busy() const { return busy_; }
    // How far the PDF export under way has come (0..99), none when none runs.
    std::optional<int> exportPercent() const;
    // Server path → the saved or fetched copy.
    const QHash<QString, AttachedFile> &copies() const { return copies_; }

    // "pdf" saves the source converted to PDF; any other value saves it as it is (a Markdown file
    // with the risk notice appended). Nothing while busy.
    QCoro::Task<> downloadByFormat(QString format);
    // Opens the saved or fetched copy, fetching the report first when there is none. Nothing while
    // busy.
    QCoro::Task<> handleOpen();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> handleDownload(AttachedFile file);
    QCoro::Task<> downloadAndConvertToPdf(AttachedFile file);
    void setBusy(bool busy);
    void record(const QString &key, const AttachedFile &copy);

    QList<AttachedFile> files_;
    DioClient *client_;
    bool busy_ = false;
    QHash<QString, AttachedFile> copies_;
    std::shared_ptr<MdToPdfConverter::Progress> export_;
    QTimer *exportTicks_;  // redraws the card while an export runs
};
