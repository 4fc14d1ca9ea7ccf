#pragma once

// Background writes of one field of one row (a conversation's title, its pin, the watchlist's
// pinned stock) reach the server one after another, so the server ends with the user's last
// choice: a write waits until the one of its key on its way has ended, and a write that a newer
// one of its key has replaced by then is not sent at all. A write on its way whose attempt fails
// while a newer one waits makes no further attempt: the newer one goes out instead.

#include <QCoro/QCoroTask>
#include <QString>

class LatestWrite {
public:
    // Takes this write's place in the order of its key; an empty key orders nothing.
    explicit LatestWrite(QString key);
    ~LatestWrite();  // ends the write: the next one of its key may go
    LatestWrite(const LatestWrite &) = delete;
    LatestWrite &operator=(const LatestWrite &) = delete;

    // Before the first attempt: waits until no other write of the key is on its way. False when a
    // newer write of the key was started by then; this one then goes out no more.
    QCoro::Task<bool> turn();
    // A newer write of the key was started after this one.
    bool superseded() const;

    // Ends every write of `key` started so far (its row went): none of them goes out any more, as
    // if a newer write had replaced them all; an attempt already on its way still finishes.
    static void endAll(const QString &key);

    // Writes started from now on order among themselves only, so a test that starts afresh never
    // waits for one that an earlier test left on its way (those still order among themselves).
    static void resetForTests();

private:
    QString key_;
    quint64 seq_ = 0;
    bool holds_ = false;
};
