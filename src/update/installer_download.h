#pragma once

#include "data/network/dio_client.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>

// The installer's download: streamed to "<installer>.part" and hashed as the bytes arrive, then
// renamed to the installer's name. Nothing keeps the file in memory.
struct InstallerDownload {
    QString url;
    QString installerPath;
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds receiveTimeout{300000};
    std::function<void(qint64 received, qint64 total)> onProgress;
};

// The SHA-256 of what was written, as lower-case hex. Throws ApiError for a failed transfer and
// std::runtime_error for a file error or a transfer cut short; the caller removes the files.
QCoro::Task<QString> downloadInstaller(DioClient &client, InstallerDownload request);
