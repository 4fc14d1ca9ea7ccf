#pragma once

#include <QString>

// One instance per machine and user: a named mutex on Windows; on Linux an flock()ed file in the
// runtime directory, which the kernel releases when the holder dies, so a crash leaves nothing held.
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
    bool isHeld() const { return held_; }

    // The file that stands for the mutex on Linux.
    static QString lockPathFor(const QString &mutexName);

private:
    Config config_;
    bool held_ = false;
    bool asked_ = false;
#if defined(Q_OS_WIN)
    void *handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};
