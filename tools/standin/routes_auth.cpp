// Sign-in routes: captcha, password sign-in, token refresh, user state and a stand-in for the
// WeChat authorisation page.
#include "standin/auth_state.h"
#include "standin/seed.h"
#include "standin/server.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QUuid>

namespace standin {

// Loads the seeded accounts, keyed by username, which is what the login route looks up. It also
// loads the seeded refresh tokens (token → user id), so a client can refresh with a token it
// already holds without signing in first.
AuthState::AuthState() {
    const QJsonObject data = seed(QStringLiteral("auth"));
    for (const QJsonValue &v : data.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject a = v.toObject();
        const auto text = [&a](const char *key) { return a.value(QLatin1String(key)).toString(); };
        // Every field is read as a string; an absent key becomes an empty string rather than
        // failing.
        accounts.insert(text("username"), Account{text("userId"), text("username"), text("password"), text("nickname"),
                                                  text("email"), text("phone"), text("avatar")});
    }
    const QJsonObject refresh = data.value(QStringLiteral("refreshTokens")).toObject();
    for (auto it = refresh.begin(); it != refresh.end(); ++it) refreshTokens.insert(it.key(), it.value().toString());
}

// Mints one access/refresh pair and records both against the user. The shared counter keeps tokens
// distinct within a run, and the 12-hex-digit nonce keeps them distinct across restarts. For
// example, user "1001" on the third issue gets "tok-1001-3-<nonce>" and "ref-1001-3-<nonce>", both
// with the same nonce.
AuthState::Session AuthState::issue(const QString &userId) {
    ++counter;
    // Id128 prints the UUID as 32 hex digits with no braces or dashes; left(12) keeps the first
    // twelve.
    const QString nonce = QUuid::createUuid().toString(QUuid::Id128).left(12);
    Session s{QStringLiteral("tok-%1-%2-%3").arg(userId).arg(counter).arg(nonce),
              QStringLiteral("ref-%1-%2-%3").arg(userId).arg(counter).arg(nonce)};
    tokens.insert(s.token, userId);
    refreshTokens.insert(s.refreshToken, userId);
    return s;
}

// Linear search, because accounts are keyed by username, not id. The pointer refers into the hash
// and is only good until the hash changes.
const AuthState::Account *AuthState::accountById(const QString &userId) const {
    for (const Account &a : accounts) {
        if (a.userId == userId) return &a;
    }
    return nullptr;
}

// Reads the bearer token from the Authorization header and maps it to its user id. A missing
// header, another scheme or an unknown token all give an empty string, which makes accountById
// find no account in the user-state route.
QString AuthState::userOf(const Request &request) const {
    const QByteArray auth = request.header("Authorization");
    if (!auth.startsWith("Bearer ")) return {};
    // Seven characters is the length of "Bearer ", so mid(7) leaves just the token.
    return tokens.value(QString::fromUtf8(auth.mid(7)));
}

namespace {

// A real captcha picture of its code, as a data URI.
QString captchaImage(const QString &code) {
    // The image is 120×48 pixels on a pale fill, with six random noise lines drawn under the text.
    QImage image(120, 48, QImage::Format_RGB32);
    image.fill(QColor(0xEFF6FF));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < 6; ++i) {
        // Random hue at fixed saturation and value, so the lines vary in colour but not in
        // strength.
        p.setPen(QPen(QColor::fromHsv(rng->bounded(360), 120, 200), 1.5));
        p.drawLine(rng->bounded(120), rng->bounded(48), rng->bounded(120), rng->bounded(48));
    }
    QFont font;
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x1E3A8A));
    p.drawText(image.rect(), Qt::AlignCenter, code);
    // Ends the painter before saving, so all the drawing is in the image that gets encoded.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Builds the user-state shape, with userId kept as a string. The login reply uses a different
// shape, with a numeric "id" and fewer fields.
QJsonObject userJson(const AuthState::Account &a) {
    return {{QStringLiteral("userId"), a.userId},     {QStringLiteral("username"), a.username},
            {QStringLiteral("nickname"), a.nickname}, {QStringLiteral("avatar"), a.avatar},
            {QStringLiteral("email"), a.email},       {QStringLiteral("phone"), a.phone}};
}

}  // namespace

void installAuthRoutes(Server &server) {
    server.route("GET", QStringLiteral("/api/auth/captcha"), [&server](const Request &) {
        AuthState &auth = server.state<AuthState>();
        static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
        QString code;
        for (int i = 0; i < 4; ++i) code += alphabet.at(QRandomGenerator::global()->bounded(int(alphabet.size())));
        // The captcha id is a bare UUID; login must send it back together with the typed code.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        auth.captchas.insert(id, code);
        return Reply::json(
            QJsonObject{{QStringLiteral("captchaId"), id}, {QStringLiteral("data"), captchaImage(code)}});
    });

    server.route("POST", QStringLiteral("/api/auth/login"), [&server](const Request &r) {
        AuthState &auth = server.state<AuthState>();
        const QJsonObject body = r.json().toObject();
        const QString captchaId = body.value(QStringLiteral("captchaId")).toString();
        // take() removes the captcha whether or not the answer is right, so a second attempt needs
        // a new captcha. An unknown or missing id gives an empty string, which the next check
        // rejects.
        const QString expected = auth.captchas.take(captchaId);  // one try per captcha
        // The comparison ignores case, so "ab3k" matches "AB3K".
        if (expected.isEmpty() ||
            body.value(QStringLiteral("captchaCode")).toString().compare(expected, Qt::CaseInsensitive) != 0)
            return Reply::json(
                QJsonObject{{QStringLiteral("code"), 400}, {QStringLiteral("message"), QStringLiteral("验证码错误")}},
                400);
        const auto it = auth.accounts.constFind(body.value(QStringLiteral("username")).toString());
        // Bad credentials get a JSON body with code 401001 and success false. Unlike the captcha
        // failure, no HTTP status is passed here.
        if (it == auth.accounts.cend() || it->password != body.value(QStringLiteral("password")).toString())
            return Reply::json(QJsonObject{{QStringLiteral("code"), 401001},
                                           {QStringLiteral("success"), false},
                                           {QStringLiteral("message"), QStringLiteral("用户名或密码错误")}});
        // A session is issued only after both the captcha and the password check pass.
        const AuthState::Session s = auth.issue(it->userId);
        return Reply::json(QJsonObject{
            {QStringLiteral("code"), 200},
            {QStringLiteral("success"), true},
            {QStringLiteral("data"),
             QJsonObject{{QStringLiteral("token"), s.token},
                         {QStringLiteral("refreshToken"), s.refreshToken},
                         {QStringLiteral("userInfo"), QJsonObject{{QStringLiteral("id"), it->userId.toLongLong()},
                                                                  {QStringLiteral("nickname"), it->nickname},
                                                                  {QStringLiteral("avatar"), it->avatar},
                                                                  {QStringLiteral("phone"), it->phone}}}}}});
    });

    server.route("POST", QStringLiteral("/api/auth/refresh"), [&server](const Request &r) {
        AuthState &auth = server.state<AuthState>();
        const QString given = r.json().toObject().value(QStringLiteral("refreshToken")).toString();
        if (given.isEmpty() || !auth.refreshTokens.contains(given))
            return Reply::error(401, QStringLiteral("refresh token invalid"));
        // The refresh token is single use: take() removes it and issue() adds a new pair. The old
        // access token stays in tokens.
        const QString user = auth.refreshTokens.take(given);
        const AuthState::Session s = auth.issue(user);
        return Reply::envelope(
            QJsonObject{{QStringLiteral("token"), s.token}, {QStringLiteral("refreshToken"), s.refreshToken}});
    });

    server.route("GET", QStringLiteral("/api/user/state"), [&server](const Request &r) {
        AuthState &auth = server.state<AuthState>();
        const AuthState::Account *a = auth.accountById(auth.userOf(r));
        if (!a) return Reply::error(401, QStringLiteral("Unauthorized"));
        return Reply::json(userJson(*a));
    });

    server.route("GET", QStringLiteral("/api/auth/wechat/getAuthUrl"), [&server](const Request &r) {
        // The auth URL is built from the request's Host header, so it points back at whatever
        // address the client used to reach this server.
        const QString host = QString::fromUtf8(r.header("Host"));
        return Reply::json(
            QJsonObject{{QStringLiteral("code"), 200},
                        {QStringLiteral("authUrl"), QStringLiteral("http://%1/standin/wechat/qr").arg(host)}});
        Q_UNUSED(server);
    });

    // Stands in for the WeChat QR page. As the real one does, the page polls its ticket's status
    // and sends the browser to the result page once a phone has scanned it: the page's button
    // scans (for a demo), and so does a POST to /standin/wechat/scan (a test's phone).
    server.route("GET", QStringLiteral("/standin/wechat/qr"), [&server](const Request &) {
        AuthState &auth = server.state<AuthState>();
        // Tickets share the counter with issue(); after two sign-ins the next ticket is "t3".
        const QString ticket = QStringLiteral("t%1").arg(++auth.counter);
        // A ticket starts unscanned, and is remembered as the last one shown so that a scan
        // without a ticket parameter can use it.
        auth.wechatTickets.insert(ticket, false);
        auth.lastWeChatTicket = ticket;
        // The page script polls the status route every 300 ms, or every 1000 ms after a failed
        // fetch. Once the status reply holds "result", it navigates there.
        const QString html =
            QStringLiteral(
                "<!doctype html><html><head><meta charset=\"utf-8\"><title>微信登录</title>"
                "<style>body{font-family:sans-serif;text-align:center;margin-top:40px;color:#333}"
                ".qr{width:180px;height:180px;margin:16px "
                "auto;background:repeating-linear-gradient(45deg,#111 0 8px,#fff 8px 16px);}"
                "button{margin-top:12px;padding:8px 20px;border:0;background:#07C160;color:#fff;border-radius:6px}"
                "</style></head><body><div>请使用微信扫一扫登录</div><div class=\"qr\"></div>"
                "<button id=\"scan\">模拟扫码确认</button><script>"
                "var t='%1';"
                "document.getElementById('scan').onclick=function(){"
                "fetch('/standin/wechat/scan?ticket='+t,{method:'POST'});};"
                "function poll(){fetch('/standin/wechat/status?ticket='+t).then(function(r){return r.json();})"
                ".then(function(s){if(s.result){location.href=s.result;}else{setTimeout(poll,300);}})"
                ".catch(function(){setTimeout(poll,1000);});}"
                "poll();</script></body></html>")
                .arg(ticket);
        return Reply::raw(html.toUtf8(), "text/html; charset=utf-8");
    });

    // The phone: scans the given ticket, or the one shown last.
    server.route("POST", QStringLiteral("/standin/wechat/scan"), [&server](const Request &r) {
        AuthState &auth = server.state<AuthState>();
        QString ticket = r.queryValue(QStringLiteral("ticket"));
        // With no ticket given, the last page shown is scanned. If no page was shown yet, the
        // empty ticket is unknown and the route answers 404.
        if (ticket.isEmpty()) ticket = auth.lastWeChatTicket;
        if (!auth.wechatTickets.contains(ticket)) return Reply::error(404, QStringLiteral("no such ticket"));
        // Scanning the same ticket again just sets it to true once more.
        auth.wechatTickets[ticket] = true;
        return Reply::json(QJsonObject{{QStringLiteral("scanned"), true}});
    });

    // The page's poll: once scanned, the result page with a fresh session of the demo account.
    server.route("GET", QStringLiteral("/standin/wechat/status"), [&server](const Request &r) {
        AuthState &auth = server.state<AuthState>();
        const QString ticket = r.queryValue(QStringLiteral("ticket"));
        // value() gives false for both unknown and unscanned tickets, so either case answers "not
        // scanned yet".
        if (!auth.wechatTickets.value(ticket)) return Reply::json(QJsonObject{{QStringLiteral("scanned"), false}});
        // The ticket is removed on the first successful poll, so later polls for it answer not
        // scanned.
        auth.wechatTickets.remove(ticket);
        // operator[] on the non-const hash inserts an empty Account if there is no "demo" key; the
        // session is then issued for an empty user id.
        const AuthState::Account &demo = auth.accounts[QStringLiteral("demo")];
        const AuthState::Session s = auth.issue(demo.userId);
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("status"), QStringLiteral("success"));
        q.addQueryItem(QStringLiteral("token"), s.token);
        q.addQueryItem(QStringLiteral("refreshToken"), s.refreshToken);
        q.addQueryItem(QStringLiteral("userId"), demo.userId);
        q.addQueryItem(QStringLiteral("nickname"), demo.nickname);
        const QString host = QString::fromUtf8(r.header("Host"));
        return Reply::json(
            QJsonObject{{QStringLiteral("scanned"), true},
                        {QStringLiteral("result"),
                         QStringLiteral("http://%1/auth/wechat/result?%2").arg(host, q.toString(QUrl::FullyEncoded))}});
    });
}

}  // namespace standin
