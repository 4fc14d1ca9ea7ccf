#include "platform/single_instance.h"

#include "utils/logger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#if defined(Q_OS_WIN)
#include "platform/win32/win32_mutex.h"
#include "platform/win32/win32_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
const QString kSingleInstanceTag = QStringLiteral("SingleInstance");

void tellSecondInstance(const SingleInstance::Config &config) {
    if (!config.showMessageBox) return;
    QMessageBox box(QMessageBox::Information, config.windowTitle, QStringLiteral("The application is already running."),
                    QMessageBox::Ok);
    // The box is a notice, not a question: it goes away by itself.
    QTimer::singleShot(5000, &box, &QMessageBox::accept);
    box.exec();
}

QString singleInstanceBasePath(const QString &mutexName) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    const QByteArray digest = QCryptographicHash::hash(mutexName.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return dir + QStringLiteral("/mirel-") + QString::fromLatin1(digest);
}

#if !defined(Q_OS_WIN)
// The socket file's mode keeps other users out; the peer's credentials are checked all the same,
// since a socket file that lies in a shared folder could be one that another user put there.
bool peerIsOwnUser(qintptr descriptor) {
#if defined(SO_PEERCRED)
    struct ucred peer {};
    socklen_t size = sizeof(peer);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == ::geteuid();
#else
    Q_UNUSED(descriptor);
    return true;
#endif
}
#endif
}  // namespace

#if defined(Q_OS_WIN)
// A second start finds the window by its title and brings it forward; a window hidden in the tray
// it sends the raise message instead, which reaches the holder's windows here.
class SingleInstance::RaiseFilter : public QAbstractNativeEventFilter {
public:
    explicit RaiseFilter(SingleInstance &owner) : owner_(owner) {}
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "windows_generic_MSG" || !Win32::isRaiseMessage(message)) return false;
        Logger::i(kSingleInstanceTag, QStringLiteral("a second start asked for the window"));
        if (owner_.onRaiseRequest) owner_.onRaiseRequest();
        return true;
    }

private:
    SingleInstance &owner_;
};
#endif

SingleInstance::SingleInstance(Config config) : config_(std::move(config)) {}

SingleInstance::~SingleInstance() {
    release();
}

QString SingleInstance::lockPathFor(const QString &mutexName) {
    return singleInstanceBasePath(mutexName) + QStringLiteral(".lock");
}

QString SingleInstance::socketPathFor(const QString &mutexName) {
    return singleInstanceBasePath(mutexName) + QStringLiteral(".sock");
}

bool SingleInstance::acquire() {
    if (asked_) return held_;
    asked_ = true;
#if defined(Q_OS_WIN)
    const Win32::NamedMutex mutex = Win32::acquireNamedMutex(config_.mutexName.toStdWString());
    held_ = mutex.state == Win32::NamedMutex::State::held;
    handle_ = mutex.handle;
    if (held_)
        listenForRaise();
    else
        askHolderToRaise();
#else
    const QByteArray path = QFile::encodeName(lockPathFor(config_.mutexName));
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    if (!held_ && fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (held_)
        listenForRaise();
    else
        askHolderToRaise();  // a holder that does not listen leaves the notice below alone
#endif
    if (!held_) tellSecondInstance(config_);
    return held_;
}

void SingleInstance::release() {
    if (!held_) return;
    held_ = false;
#if defined(Q_OS_WIN)
    if (raiseFilter_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(raiseFilter_.get());
    raiseFilter_.reset();
    Win32::releaseNamedMutex(handle_);
    handle_ = nullptr;
#else
    // Closed before the lock goes: the next holder listens on a path of its own making.
    server_.reset();
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
#endif
}

bool SingleInstance::isListening() const {
#if defined(Q_OS_WIN)
    return raiseFilter_ != nullptr;
#else
    return server_ && server_->isListening();
#endif
}

#if defined(Q_OS_WIN)

void SingleInstance::listenForRaise() {
    if (!QCoreApplication::instance()) return;
    raiseFilter_ = std::make_unique<RaiseFilter>(*this);
    QCoreApplication::instance()->installNativeEventFilter(raiseFilter_.get());
}
void SingleInstance::acceptRaise() {}
void SingleInstance::readRaise(QLocalSocket *, const std::shared_ptr<QByteArray> &) {}
bool SingleInstance::askHolderToRaise() const {
    return Win32::raiseWindowTitled(config_.windowTitle.toStdWString());
}

#else

void SingleInstance::listenForRaise() {
    const QString path = socketPathFor(config_.mutexName);
    // The lock is this process's: a socket file still there is a dead holder's.
    QLocalServer::removeServer(path);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        Logger::w(kSingleInstanceTag,
                  QStringLiteral("cannot listen for second starts: %1").arg(server_->errorString()));
        server_.reset();
        return;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { acceptRaise(); });
}

void SingleInstance::acceptRaise() {
    while (QLocalSocket *peer = server_->nextPendingConnection()) {
        // The socket is the server's child until it goes.
        QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        if (!peerIsOwnUser(peer->socketDescriptor())) {
            Logger::w(kSingleInstanceTag, QStringLiteral("a second start of another user was refused"));
            peer->abort();
            peer->deleteLater();
            continue;
        }
        auto received = std::make_shared<QByteArray>();
        QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer, received] { readRaise(peer, received); });
        if (peer->bytesAvailable() > 0) readRaise(peer, received);
    }
}

void SingleInstance::readRaise(QLocalSocket *peer, const std::shared_ptr<QByteArray> &received) {
    // One byte more than the message is read, so that a longer text never counts as it.
    *received += peer->read(kRaiseMessage.size() + 1 - received->size());
    if (!kRaiseMessage.startsWith(*received)) {
        peer->abort();
        peer->deleteLater();
        return;
    }
    if (*received != kRaiseMessage) return;
    peer->disconnectFromServer();
    Logger::i(kSingleInstanceTag, QStringLiteral("a second start asked for the window"));
    if (onRaiseRequest) onRaiseRequest();
}

bool SingleInstance::askHolderToRaise() const {
    QLocalSocket socket;
    socket.connectToServer(socketPathFor(config_.mutexName));
    if (!socket.waitForConnected(1000)) return false;
    socket.write(kRaiseMessage);
    const bool sent = socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
    return sent;
}

#endif
