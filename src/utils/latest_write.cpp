#include "utils/latest_write.h"

#include <QHash>

namespace {

struct LatestWriteKey {
    quint64 newestSent = 0;
    int alive = 0;  // writes of the key not ended yet; the entry goes with the last
};

QHash<QString, LatestWriteKey> &latestWriteKeys() {
    static QHash<QString, LatestWriteKey> keys;
    return keys;
}

quint64 latestWriteNextSeq = 0;

}  // namespace

LatestWrite::LatestWrite(QString key) : key_(std::move(key)), seq_(++latestWriteNextSeq) {
    if (!key_.isEmpty()) ++latestWriteKeys()[key_].alive;
}

LatestWrite::~LatestWrite() {
    if (key_.isEmpty()) return;
    auto it = latestWriteKeys().find(key_);
    if (it != latestWriteKeys().end() && --it->alive <= 0) latestWriteKeys().erase(it);
}

bool LatestWrite::mayAttempt() {
    if (key_.isEmpty()) return true;
    LatestWriteKey &entry = latestWriteKeys()[key_];
    if (entry.newestSent > seq_) return false;
    entry.newestSent = seq_;
    return true;
}
