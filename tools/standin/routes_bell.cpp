// Notices of the bell: list, unread count, mark read, delete one or all.
#include "standin/bell_state.h"
#include "standin/server.h"

#include <QJsonDocument>

namespace standin {

namespace {

QString idText(const QJsonValue &v) {
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toInteger(qint64(v.toDouble())));
    return QString();
}

QJsonObject notice(qint64 id, const char *type, const char *title, const char *content, bool read, const QJsonValue &createTime) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("type"), QString::fromUtf8(type)},
                       {QStringLiteral("title"), QString::fromUtf8(title)},
                       {QStringLiteral("content"), QString::fromUtf8(content)},
                       {QStringLiteral("read"), read},
                       {QStringLiteral("createTime"), createTime}};
}

}  // namespace

BellState::BellState() {
    QJsonObject chat = notice(10026, "chat_completed", "对话分析已完成",
                              "您关于「贵州茅台（600519）投资价值与近期走势」的分析已生成，点击查看完整回答。", false,
                              qint64(1741158600000));
    chat.insert(QStringLiteral("threadId"), QStringLiteral("th_8f2c1a7e"));
    QJsonObject taskDone = notice(10025, "task_completed", "定时任务执行成功",
                                  "「宁德时代（300750）个股深度分析」已于 09:30 完成，报告已推送至您的邮箱。", false,
                                  QStringLiteral("2025-03-05T09:31:12"));
    taskDone.insert(QStringLiteral("runId"), QStringLiteral("run_20250305_0930_103"));
    QJsonObject taskFailed = notice(10024, "task_failed", "定时任务执行失败",
                                    "「比亚迪（002594）产业链景气跟踪」执行超时，请稍后重试或调整任务参数。", false,
                                    QStringLiteral("2025-03-04T15:02:40.512+08:00"));
    taskFailed.insert(QStringLiteral("runId"), QStringLiteral("run_20250304_1500_7001"));
    QJsonObject coupon = notice(10023, "coupon_grant", "优惠券到账", "恭喜获得 50 积分抵扣券，有效期至 2025-04-30，可在账户中心查看。",
                                false, QStringLiteral("1741057200000"));
    coupon.insert(QStringLiteral("extra"), QJsonObject{{QStringLiteral("couponId"), QStringLiteral("CP202503001")},
                                                       {QStringLiteral("amount"), 50}});
    QJsonObject chatFailed = notice(10022, "chat_failed", "对话分析失败",
                                    "「中国平安（601318）估值修复逻辑」因行情数据源暂时不可用未能完成。", true,
                                    qint64(1740970800000));
    chatFailed.insert(QStringLiteral("threadId"), QStringLiteral("th_52d90b3c"));
    const QJsonObject maintenance = notice(10021, "info", "系统维护通知",
                                           "平台将于 3 月 8 日 02:00-04:00 进行例行维护，期间对话与定时任务可能暂不可用。", true,
                                           QStringLiteral("2025-03-01T10:00:00Z"));
    notices = QJsonArray{chat, taskDone, taskFailed, coupon, chatFailed, maintenance};
}

int BellState::unreadCount() const {
    int n = 0;
    for (const QJsonValue &v : notices) n += v.toObject().value(QStringLiteral("read")).toBool() ? 0 : 1;
    return n;
}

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
        if (!ids.isArray()) return Reply::error(400, QStringLiteral("msgIds 必须为数组"));
        int updated = 0;
        for (const QJsonValue &id : ids.toArray()) {
            const int i = bell.indexOf(idText(id));
            if (i < 0) continue;
            QJsonObject n = bell.notices.at(i).toObject();
            if (!n.value(QStringLiteral("read")).toBool()) ++updated;
            n.insert(QStringLiteral("read"), true);
            bell.notices.replace(i, n);
        }
        return Reply::envelope(QJsonObject{{QStringLiteral("updated"), updated}});
    });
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
        const int i = bell.indexOf(r.params.value(QStringLiteral("id")));
        if (i < 0) return Reply::error(404, QStringLiteral("消息不存在或已删除"));
        bell.notices.removeAt(i);
        return Reply::envelope(QJsonObject{{QStringLiteral("deleted"), true}});
    });
    server.route("DELETE", QStringLiteral("/api/bell/notices"), [&server](const Request &) {
        BellState &bell = server.state<BellState>();
        const qsizetype n = bell.notices.size();
        bell.notices = QJsonArray();
        return Reply::envelope(QJsonObject{{QStringLiteral("deleted"), n}});
    });
}

}  // namespace standin
