/*
 * Streams a download into a part file beside the installer, hashing each byte as it is written,
 * and moves it over the installer only once the transfer and every write have succeeded.
 * HashingFile intercepts writeData, so the hash and the byte count follow exactly what reached the
 * disk. The progress callback watches its failure flag to cancel the request. downloadInstaller
 * then decides whether to rethrow the transfer error or report the write error instead.
 */
#include "update/installer_download.h"

#include "update/update_files.h"

#include <QCryptographicHash>
#include <QFile>
#include <stdexcept>

namespace {

// A file that hashes exactly the bytes it writes.
class HashingFile : public QFile {
public:
    explicit HashingFile(const QString &path) : QFile(path), hash_(QCryptographicHash::Sha256) {}
    QString hexDigest() const { return QString::fromLatin1(hash_.result().toHex()); }
    qint64 written() const { return written_; }
    bool writeFailed() const { return writeFailed_; }

protected:
    // Only the n bytes the file accepted are hashed and counted; a short or failed write (n below
    // len, including -1) sets the flag that stops the transfer, so the digest never covers bytes
    // that are not on disk.
    qint64 writeData(const char *data, qint64 len) override {
        const qint64 n = QFile::writeData(data, len);
        if (n > 0) {
            hash_.addData(QByteArrayView(data, n));
            written_ += n;
        }
        if (n != len) writeFailed_ = true;
        return n;
    }

private:
    QCryptographicHash hash_;
    qint64 written_ = 0;
    bool writeFailed_ = false;
};

// Replaces `to` by `from` (QFile::rename never overwrites).
void installerDownloadReplaceFile(const QString &from, const QString &to) {
    // An existing target is removed first because rename fails onto an existing file; a target
    // that cannot be removed stops here with the part file still in place.
    if (QFile::exists(to) && !QFile::remove(to)) throw std::runtime_error(("cannot replace " + to).toStdString());
    QFile file(from);
    if (!file.rename(to)) throw std::runtime_error(("cannot rename the download: " + file.errorString()).toStdString());
}

}  // namespace

QCoro::Task<QString> downloadInstaller(DioClient &client, InstallerDownload request) {
    const QString partPath = UpdateFiles::partFileName(request.installerPath);
    // A part file left by an earlier attempt is dropped before the new one is opened.
    QFile::remove(partPath);
    HashingFile part(partPath);
    // Unbuffered: each chunk goes through the hash and onto the disk as it arrives.
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error(("cannot open " + partPath + ": " + part.errorString()).toStdString());
    auto cancel = std::make_shared<CancelToken>();
    RequestOptions options{
        .noAuth = true,
        .connectTimeout = request.connectTimeout,
        .receiveTimeout = request.receiveTimeout,
        .cancel = cancel,
        .onProgress = [&part, cancel, onProgress = request.onProgress](qint64 received, qint64 total) {
            // A full disk ends the transfer rather than letting it run on.
            if (part.writeFailed())
                cancel->cancel();
            else if (onProgress)
                onProgress(received, total);
        }};
    HttpResponse response;
    try {
        response = co_await client.download(request.url, part, std::move(options));
    } catch (const ApiError &) {
        // The transfer error raised by the cancel after a failed write is swallowed so the write
        // error below is reported instead; any other transfer error reaches the caller.
        if (!part.writeFailed()) throw;
    }
    part.close();
    if (part.writeFailed())
        throw std::runtime_error(("cannot write " + partPath + ": " + part.errorString()).toStdString());
    // Runs only after a complete transfer with no failed write, so the installer's name never
    // holds a partial file from this call.
    installerDownloadReplaceFile(partPath, request.installerPath);
    // The lower-case hex SHA-256 of the bytes written, which are exactly the bytes now under the
    // installer's name.
    co_return part.hexDigest();
}
