// The update manifest and the installer download, without authorisation.
#include "standin/server.h"
#include "standin/update_state.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace standin {

UpdateState::UpdateState() {
    // A stand-in installer: a few hundred KiB of fixed bytes.
    installer = QByteArray("MZ") + QByteArray(300 * 1024, '\x5a');
    manifest = QJsonObject{
        {QStringLiteral("channel"), QStringLiteral("stable")},
        {QStringLiteral("latest"),
         QJsonObject{{QStringLiteral("version"), version},
                     {QStringLiteral("build"), build},
                     {QStringLiteral("size"), installer.size()},
                     {QStringLiteral("releaseNotes"),
                      QStringLiteral("## 澜策 1.0.7 更新内容\n\n- 新增定时任务链式执行，个股深度分析完成后可自动衔接技术面复盘\n"
                                     "- 通知中心支持一键清空\n- 修复部分情况下报告导出 PDF 字体缺失的问题\n")},
                     {QStringLiteral("publishedAt"), QStringLiteral("2025-03-06T10:00:00+08:00")}}},
        {QStringLiteral("minSupported"), QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0.0")}, {QStringLiteral("build"), 1}}},
        {QStringLiteral("policy"), QJsonObject{{QStringLiteral("checkIntervalHours"), 1}, {QStringLiteral("mandatory"), false}}},
    };
}

void installUpdateRoutes(Server &server) {
    server.route("GET", QStringLiteral("/updates/mirel/latest.json"), [&server](const Request &) {
        const UpdateState &u = server.state<UpdateState>();
        if (u.rawManifest) return Reply::raw(*u.rawManifest, "application/json");
        QJsonObject manifest = u.manifest;
        if (manifest.value(QStringLiteral("latest")).isObject()) {
            QJsonObject latest = manifest.value(QStringLiteral("latest")).toObject();
            if (!latest.contains(QStringLiteral("url")))
                latest.insert(QStringLiteral("url"),
                              server.baseUrl().toString() + QStringLiteral("/updates/mirel/") + u.installerName());
            if (!latest.contains(QStringLiteral("sha256"))) {
                const QByteArray hashed = u.wrongDigest ? u.installer + QByteArray("tampered") : u.installer;
                latest.insert(
                    QStringLiteral("sha256"),
                    QString::fromLatin1(QCryptographicHash::hash(hashed, QCryptographicHash::Sha256).toHex()));
            }
            manifest.insert(QStringLiteral("latest"), latest);
        }
        return Reply::json(manifest);
    });
    server.route("GET", QStringLiteral("/updates/mirel/:file"), [&server](const Request &r) {
        const UpdateState &u = server.state<UpdateState>();
        if (r.params.value(QStringLiteral("file")) != u.installerName())
            return Reply::error(404, QStringLiteral("not found"));
        Reply reply = Reply::raw(u.installer, "application/octet-stream");
        switch (u.delivery) {
            case UpdateState::Delivery::whole:
                break;
            case UpdateState::Delivery::cut:
                reply.announcedLength = reply.body.size();
                reply.body.truncate(reply.body.size() / 2);
                reply.closeAfterBody = true;
                break;
            case UpdateState::Delivery::unsized:
                reply.announcedLength = -1;
                reply.closeAfterBody = true;
                reply.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
                break;
        }
        return reply;
    });
}

}  // namespace standin
