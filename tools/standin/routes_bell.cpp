// Notices of the bell: list, unread count, mark read, delete one or all.
#include "standin/bell_state.h"
#include "standin/seed.h"
#include "standin/server.h"

#include <QDateTime>
#include <QJsonDocument>

namespace standin {

namespace {

// Turns a notice id or a requested id into text, so JSON numbers and strings compare alike. Both 7
// and "7" give "7". Any value that is neither a string nor a number gives an empty string.
QString idText(const QJsonValue &v) {
    if (v.isString()) return v.toString();
    // toInteger returns the integer for a whole-number double; for any other double the fallback
    // is used, which truncates, so 7.9 gives "7".
    if (v.isDouble()) return QString::number(v.toInteger(qint64(v.toDouble())));
    return QString();
}

}  // namespace

// A seeded notice may give its age in minutes instead of a time, so the demo shows recent notices.
BellState::BellState() {
    // One "now" is used for all notices, so their relative ages are kept exactly.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QJsonValue &v : seed(QStringLiteral("bell")).value(QStringLiteral("notices")).toArray()) {
        QJsonObject n = v.toObject();
        // take() removes ageMinutes whatever its type; only a number adds createTime, and it
        // replaces any seeded one. For example, ageMinutes 5 gives createTime = now − 300000 ms.
        const QJsonValue age = n.take(QStringLiteral("ageMinutes"));
        if (age.isDouble()) n.insert(QStringLiteral("createTime"), now - qint64(age.toDouble() * 60000));
        notices.append(n);
    }
}

int BellState::unreadCount() const {
    int n = 0;
    // A notice with no "read" field counts as unread.
    for (const QJsonValue &v : notices) n += v.toObject().value(QStringLiteral("read")).toBool() ? 0 : 1;
    return n;
}

// Index of the first notice whose id matches, or −1. The match is linear and works on text, via
// idText.
int BellState::indexOf(const QString &id) const {
    for (qsizetype i = 0; i < notices.size(); ++i) {
        if (idText(notices.at(i).toObject().value(QStringLiteral("id"))) == id) return int(i);
    }
    return -1;
}

void installBellRoutes(Server &server) {
    server.route("GET", QStringLiteral("/api/bell/notices"), [&server](const Request &) {
        const BellState &bell = server.state<BellState>();
        return Reply::envelope(QJsonObject{{QStringLiteral("noticeList"), bell.notices},
                                           {QStringLiteral("totalUnread"), bell.unreadCount()}});
    });
    server.route("GET", QStringLiteral("/api/bell/unread/count"), [&server](const Request &) {
        return Reply::envelope(QJsonObject{{QStringLiteral("unreadCount"), server.state<BellState>().unreadCount()}});
    });
    server.route("POST", QStringLiteral("/api/bell/read"), [&server](const Request &r) {
        BellState &bell = server.state<BellState>();
        const QJsonValue ids = r.json().toObject().value(QStringLiteral("msgIds"));
        // A msgIds value that is missing or not an array is rejected; an empty array is accepted
        // and updates nothing.
        if (!ids.isArray()) return Reply::error(400, QStringLiteral("msgIds 必须为数组"));
        int updated = 0;
        // Unknown ids are skipped. A duplicated id is counted only once, because by its second
        // pass the notice is already read.
        for (const QJsonValue &id : ids.toArray()) {
            const int i = bell.indexOf(idText(id));
            if (i < 0) continue;
            // Array elements are values, so the notice is copied out, changed and written back
            // with replace().
            QJsonObject n = bell.notices.at(i).toObject();
            if (!n.value(QStringLiteral("read")).toBool()) ++updated;
            n.insert(QStringLiteral("read"), true);
            bell.notices.replace(i, n);
        }
        return Reply::envelope(QJsonObject{{QStringLiteral("updated"), updated}});
    });
    // Marks every notice read and returns a null payload; it gives no count.
    server.route("POST", QStringLiteral("/api/bell/read-all"), [&server](const Request &) {
        BellState &bell = server.state<BellState>();
        for (qsizetype i = 0; i < bell.notices.size(); ++i) {
            QJsonObject n = bell.notices.at(i).toObject();
            n.insert(QStringLiteral("read"), true);
            bell.notices.replace(i, n);
        }
        return Reply::envelope(QJsonValue::Null);
    });
    server.route("DELETE", QStringLiteral("/api/bell/notices/:id"), [&server](const Request &r) {
        BellState &bell = server.state<BellState>();
        // Only the first notice with this id is removed.
        const int i = bell.indexOf(r.params.value(QStringLiteral("id")));
        if (i < 0) return Reply::error(404, QStringLiteral("消息不存在或已删除"));
        bell.notices.removeAt(i);
        return Reply::envelope(QJsonObject{{QStringLiteral("deleted"), true}});
    });
    server.route("DELETE", QStringLiteral("/api/bell/notices"), [&server](const Request &) {
        BellState &bell = server.state<BellState>();
        // The size is taken before clearing so the reply can report how many notices were deleted.
        const qsizetype n = bell.notices.size();
        bell.notices = QJsonArray();
        return Reply::envelope(QJsonObject{{QStringLiteral("deleted"), n}});
    });
}

}  // namespace standin
