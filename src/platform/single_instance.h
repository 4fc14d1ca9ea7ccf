#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One instance per machine and user: a named mutex on Windows; on Linux an flock()ed file in the
// runtime directory, which the kernel releases when the holder dies, so a crash leaves nothing held.
//
// On Linux the holder also listens on a local socket beside the lock, open to its own user only;
// a second start sends it one message there, and the holder brings its window back
// (onRaiseRequest) before the second one ends. On Windows a second start finds the holder's
// window by its title and brings it forward itself, or, for a window hidden in the tray, sends it
// a message on which the holder brings it back (onRaiseRequest).
class SingleInstance {
public:
    struct Config {
        QString mutexName;  // "Global\<app id>_<window title>"
        QString windowTitle;
        bool showMessageBox = true;  // tell a second instance why it ends
    };

    explicit SingleInstance(Config config);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process now holds the lock. A second call returns the same answer.
    bool acquire();
    // Harmless when not held or already released.
    void release();

    // What the holder does when a second start asks for its window.
    std::function<void()> onRaiseRequest;
    // Whether the holder listens for second starts.
    bool isListening() const;

    // The file that stands for the mutex on Linux.
    static QString lockPathFor(const QString &mutexName);
    // The holder's local socket on Linux.
    static QString socketPathFor(const QString &mutexName);
    // The whole of what a second start sends; anything else is ignored.
    static inline const QByteArray kRaiseMessage = QByteArrayLiteral("raise\n");

private:
    void listenForRaise();
    void acceptRaise();
    void readRaise(QLocalSocket *peer, const std::shared_ptr<QByteArray> &received);
    bool askHolderToRaise() const;

    Config config_;
    bool held_ = false;
    bool asked_ = false;
#if defined(Q_OS_WIN)
    class RaiseFilter;
    void *handle_ = nullptr;
    std::unique_ptr<RaiseFilter> raiseFilter_;
#else
    int fd_ = -1;
    std::unique_ptr<QLocalServer> server_;
#endif
};
