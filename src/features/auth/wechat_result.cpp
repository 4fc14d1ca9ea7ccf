/*
 * Decides whether a browser navigation is the server's WeChat result page, and reads the session
 * fields from that page's query. isResultUrl compares scheme, host and effective port with the
 * configured server before it checks the path; fromUrl turns each known query key into an optional
 * string.
 */
#include "features/auth/wechat_result.h"

#include <QUrlQuery>

namespace {
// A missing port counts as 443 for https and 80 for http, so an address that spells out its
// default port matches one that leaves it out. Other schemes fall back to -1.
int effectivePort(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}
}  // namespace

bool WeChatResult::isResultUrl(const QUrl &url, const QUrl &server, bool mainFrame) {
    if (!mainFrame || !url.isValid() || !server.isValid()) return false;
    if (url.scheme().compare(server.scheme(), Qt::CaseInsensitive) != 0) return false;
    if (url.host().compare(server.host(), Qt::CaseInsensitive) != 0) return false;
    if (effectivePort(url) != effectivePort(server)) return false;
    // Trailing slashes are dropped: "/x/auth/wechat/result/" becomes "/x/auth/wechat/result",
    // which ends with the result path and matches.
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path == QLatin1String("/auth/wechat/result") || path.endsWith(QLatin1String("/auth/wechat/result"));
}

WeChatResult WeChatResult::fromUrl(const QUrl &url) {
    const QUrlQuery query(url);
    // An absent key gives nullopt; a key that is present with no value gives an empty string.
    auto value = [&query](const char *key) -> std::optional<QString> {
        const QString text = QLatin1String(key);
        if (!query.hasQueryItem(text)) return std::nullopt;
        // '+' stands for a space in form-encoded queries.
        QString raw = query.queryItemValue(text, QUrl::FullyEncoded);
        // The value is taken still encoded so that '+' can be replaced before decoding. An encoded
        // plus, "%2B", therefore decodes to '+' and is not turned into a space.
        raw.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(raw.toUtf8());
    };
    return WeChatResult{value("status"),   value("token"),  value("refreshToken"), value("userId"),
                        value("nickname"), value("avatar"), value("msg")};
}
