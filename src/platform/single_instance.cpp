#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#if defined(Q_OS_WIN)
#include "platform/win32/win32_mutex.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {
void tellSecondInstance(const SingleInstance::Config &config) {
    if (!config.showMessageBox) return;
    QMessageBox box(QMessageBox::Information, config.windowTitle, QStringLiteral("The application is already running."),
                    QMessageBox::Ok);
    // The box is a notice, not a question: it goes away by itself.
    QTimer::singleShot(5000, &box, &QMessageBox::accept);
    box.exec();
}
}  // namespace

SingleInstance::SingleInstance(Config config) : config_(std::move(config)) {}

SingleInstance::~SingleInstance() {
    release();
}

QString SingleInstance::lockPathFor(const QString &mutexName) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    const QByteArray digest = QCryptographicHash::hash(mutexName.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return dir + QStringLiteral("/mirel-") + QString::fromLatin1(digest) + QStringLiteral(".lock");
}

bool SingleInstance::acquire() {
    if (asked_) return held_;
    asked_ = true;
#if defined(Q_OS_WIN)
    const Win32::NamedMutex mutex = Win32::acquireNamedMutex(config_.mutexName.toStdWString());
    held_ = mutex.state == Win32::NamedMutex::State::held;
    handle_ = mutex.handle;
#else
    const QByteArray path = QFile::encodeName(lockPathFor(config_.mutexName));
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    if (!held_ && fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
#endif
    if (!held_) tellSecondInstance(config_);
    return held_;
}

void SingleInstance::release() {
    if (!held_) return;
    held_ = false;
#if defined(Q_OS_WIN)
    Win32::releaseNamedMutex(handle_);
    handle_ = nullptr;
#else
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
#endif
}
