#pragma once

// Background writes of one field of one row (a conversation's title, its pin, the watchlist's
// pinned stock) that retry after a failure. Their attempts reach the server in no fixed order
// with a newer write of the same field, so a late retry could put back what the user changed
// afterwards: an older write makes no further attempt once a newer one of the same key went out.

#include <QString>

class LatestWrite {
public:
    // Takes this write's place in the order of its key; an empty key orders nothing.
    explicit LatestWrite(QString key);
    ~LatestWrite();
    LatestWrite(const LatestWrite &) = delete;
    LatestWrite &operator=(const LatestWrite &) = delete;

    // Before each attempt: false when a newer write of the key has gone out already; otherwise
    // this attempt counts as gone out.
    bool mayAttempt();

private:
    QString key_;
    quint64 seq_ = 0;
};
