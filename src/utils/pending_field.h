#pragma once

// A field of a list's rows that the user changes on screen at once while its write goes to the
// server in the background (a conversation's title or pin, the watchlist's pinned stock). Per row
// it keeps the value the user wanted, the server's value as last read, and the number of the
// newest write, so that:
//   - a row read from the server while a write is under way still shows the user's value;
//   - only the newest write's end is told (a toast), and once its every attempt failed the row can
//     show the server's value again;
//   - a row that goes (deleted) ends its writes: none still waiting goes out, and the end of one
//     already on its way is no longer told.
// The writes of a row go out through LatestWrite under writeKey(row), one after another.

#include "utils/latest_write.h"

#include <QHash>
#include <QString>
#include <optional>
#include <utility>

template <class T>
class PendingField {
public:
    // `keyPrefix` + the row's id is the LatestWrite key of the row's writes.
    explicit PendingField(QString keyPrefix) : prefix_(std::move(keyPrefix)) {}

    QString writeKey(const QString &row) const { return prefix_ + row; }
    bool isPending(const QString &row) const { return fields_.contains(row); }
    std::optional<T> wanted(const QString &row) const {
        const auto it = fields_.constFind(row);
        return it == fields_.cend() ? std::nullopt : std::optional<T>(it->wanted);
    }

    // The user chose `wanted` for the row, which shows `shown` now (none: the row is not on
    // screen); the number of this write. A write still under way keeps the server's value it knew.
    quint64 begin(const QString &row, T wanted, std::optional<T> shown) {
        auto it = fields_.find(row);
        if (it == fields_.end()) it = fields_.insert(row, Field{.server = std::move(shown)});
        it->wanted = std::move(wanted);
        it->write = ++writes_;
        return it->write;
    }

    // A value of the row read from the server: it is the server's from now on, and the row shows
    // the user's value while a write is under way.
    T shownOver(const QString &row, T read) {
        const auto it = fields_.find(row);
        if (it == fields_.end()) return read;
        it->server = std::move(read);
        return it->wanted;
    }

    // The write landed. True for the newest one, which ends the row's pending state; an older one
    // only tells what the server holds now.
    bool landed(const QString &row, quint64 write, const T &value) {
        const auto it = fields_.find(row);
        if (it == fields_.end()) return false;
        if (it->write != write) {
            it->server = value;
            return false;
        }
        fields_.erase(it);
        return true;
    }

    struct Failed {
        bool newest = false;      // the newest write: the user is told
        std::optional<T> server;  // the value to show again, when known
    };
    // Every attempt of the write failed.
    Failed failed(const QString &row, quint64 write) {
        const auto it = fields_.find(row);
        if (it == fields_.end() || it->write != write) return {};
        Failed out{.newest = true, .server = std::move(it->server)};
        fields_.erase(it);
        return out;
    }

    // The write ended without landing or failing (replaced by a newer one, or its user left):
    // the newest one ends the row's pending state.
    void ended(const QString &row, quint64 write) {
        const auto it = fields_.find(row);
        if (it != fields_.end() && it->write == write) fields_.erase(it);
    }

    // The row went: its writes end here, and none of them is told any more. The server's value,
    // when known, for a row that comes back.
    std::optional<T> drop(const QString &row) {
        LatestWrite::endAll(writeKey(row));
        const auto it = fields_.find(row);
        if (it == fields_.end()) return std::nullopt;
        std::optional<T> server = std::move(it->server);
        fields_.erase(it);
        return server;
    }

private:
    struct Field {
        std::optional<T> server;
        T wanted{};
        quint64 write = 0;
    };
    QString prefix_;
    QHash<QString, Field> fields_;
    quint64 writes_ = 0;
};
