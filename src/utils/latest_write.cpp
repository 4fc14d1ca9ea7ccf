#include "utils/latest_write.h"

#include <QHash>
#include <QList>
#include <QTimer>
#include <coroutine>

namespace {

struct LatestWriteKey {
    quint64 newest = 0;    // the newest write started
    quint64 onItsWay = 0;  // the write that holds the key's turn, 0 for none
    int alive = 0;         // writes of the key not ended yet; the entry goes with the last
    QList<std::pair<quint64, std::coroutine_handle<>>> waiting;
};

QHash<QString, LatestWriteKey> &latestWriteKeys() {
    static QHash<QString, LatestWriteKey> keys;
    return keys;
}

quint64 latestWriteNextSeq = 0;
quint64 latestWriteGeneration = 0;  // a key is ordered within its generation only

QString latestWriteScoped(const QString &key) {
    return key.isEmpty() ? key : QString::number(latestWriteGeneration) + u'/' + key;
}

// Wakes the writes of `key` that wait, in a later turn: the one that ended is still unwinding.
void latestWriteWake(const QString &key) {
    QTimer::singleShot(0, [key] {
        auto it = latestWriteKeys().find(key);
        if (it == latestWriteKeys().end() || it->onItsWay != 0) return;
        const auto waiting = std::exchange(it->waiting, {});
        for (const auto &[seq, handle] : waiting) handle.resume();
    });
}

struct LatestWriteWait {
    QString key;
    quint64 seq;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { latestWriteKeys()[key].waiting.append({seq, handle}); }
    void await_resume() const noexcept {}
};

}  // namespace

LatestWrite::LatestWrite(QString key) : key_(latestWriteScoped(key)), seq_(++latestWriteNextSeq) {
    if (key_.isEmpty()) return;
    LatestWriteKey &entry = latestWriteKeys()[key_];
    ++entry.alive;
    entry.newest = seq_;
}

LatestWrite::~LatestWrite() {
    if (key_.isEmpty()) return;
    auto it = latestWriteKeys().find(key_);
    if (it == latestWriteKeys().end()) return;
    // A write dropped while it waited leaves no handle behind.
    it->waiting.removeIf([this](const auto &w) { return w.first == seq_; });
    if (holds_ && it->onItsWay == seq_) {
        it->onItsWay = 0;
        if (!it->waiting.isEmpty()) latestWriteWake(key_);
    }
    if (--it->alive <= 0) latestWriteKeys().erase(it);
}

QCoro::Task<bool> LatestWrite::turn() {
    if (key_.isEmpty()) co_return true;
    for (;;) {
        if (superseded()) co_return false;
        LatestWriteKey &entry = latestWriteKeys()[key_];
        if (entry.onItsWay == 0 || entry.onItsWay == seq_) {
            entry.onItsWay = seq_;
            holds_ = true;
            co_return true;
        }
        LatestWriteWait wait{key_, seq_};  // named: see scripts/check_style
        co_await wait;
    }
}

bool LatestWrite::superseded() const {
    if (key_.isEmpty()) return false;
    const auto it = latestWriteKeys().constFind(key_);
    return it != latestWriteKeys().cend() && it->newest > seq_;
}

void LatestWrite::endAll(const QString &key) {
    const QString scoped = latestWriteScoped(key);
    if (scoped.isEmpty()) return;
    const auto it = latestWriteKeys().find(scoped);
    if (it == latestWriteKeys().end()) return;
    it->newest = ++latestWriteNextSeq;
    // Those waiting for their turn learn it at once when none is on its way, else when it ends.
    if (!it->waiting.isEmpty()) latestWriteWake(scoped);
}

void LatestWrite::resetForTests() {
    ++latestWriteGeneration;
}
