/*
 * Checks the WeChat sign-in result helpers against table-driven rows. isResultUrl must accept a
 * page only if it is loaded in the main frame on the base URL's scheme, host and port, and its
 * path ends in the auth/wechat/result segments. fromUrl must read the session fields from the
 * query string.
 */
#include "features/auth/wechat_result.h"
#include "test_main.h"

#include <QtTest>

class TestWeChatResult : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recognisesOnlyTheServersResultPage_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("counts");
        // Each row has a URL, whether it loads in the main frame, and whether it should count as
        // the result page.
        QTest::newRow("result page") << "https://api.mirel.example/auth/wechat/result?status=success&token=t" << true
                                     << true;
        // The base URL has no path, yet a /api prefix still counts, so only the end of the path is
        // matched.
        QTest::newRow("under a base path")
            << "https://api.mirel.example/api/auth/wechat/result?token=t" << true << true;
        QTest::newRow("trailing slash") << "https://api.mirel.example/auth/wechat/result/?token=t" << true << true;
        // An explicit :443 matches a base that has no port, so ports are compared with the
        // scheme's default filled in.
        QTest::newRow("default port spelled out") << "https://api.mirel.example:443/auth/wechat/result" << true << true;
        QTest::newRow("foreign host") << "https://evil.example/auth/wechat/result?token=t" << true << false;
        // The host must equal the base host as a whole, not merely begin with it.
        QTest::newRow("look-alike host") << "https://api.mirel.example.evil.example/auth/wechat/result" << true
                                         << false;
        QTest::newRow("other port") << "https://api.mirel.example:8443/auth/wechat/result" << true << false;
        QTest::newRow("plain http") << "http://api.mirel.example/auth/wechat/result" << true << false;
        // The path must end at "result", with at most a trailing slash, not merely contain it.
        QTest::newRow("path only contains it") << "https://api.mirel.example/auth/wechat/result-page" << true << false;
        // Only the path is checked, so the same segments inside the query do not count.
        QTest::newRow("in the query") << "https://api.mirel.example/x?next=/auth/wechat/result" << true << false;
        // A sub-frame is refused even at the exact result URL.
        QTest::newRow("sub-frame") << "https://api.mirel.example/auth/wechat/result?token=t" << false << false;
    }
    void recognisesOnlyTheServersResultPage() {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(bool, counts);
        QCOMPARE(WeChatResult::isResultUrl(QUrl(url), QUrl(QStringLiteral("https://api.mirel.example")), mainFrame),
                 counts);
    }

    // Each row has the query string and the expected outcome; a missing userId or msg compares as
    // an empty string.
    void readsTheSession_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("msg");
        QTest::newRow("success") << "status=success&token=abc&refreshToken=r&userId=7&nickname=%E5%B0%8F%E6%98%8E"
                                 << true << "7"
                                 << "";
        // status=success alone is not enough: an empty token makes the result not succeeded.
        QTest::newRow("empty token") << "status=success&token=" << false << ""
                                     << "";
        // No userId still succeeds, so userId is optional and only the token is required.
        QTest::newRow("no user id") << "status=success&token=abc" << true << ""
                                    << "";
        QTest::newRow("failed with message")
            << "status=fail&msg=%E6%8E%88%E6%9D%83%E5%B7%B2%E8%BF%87%E6%9C%9F" << false << ""
            << "授权已过期";
        // The query is read with form encoding, so '+' decodes to a space.
        QTest::newRow("plus is a space") << "status=fail&msg=a+b" << false << ""
                                         << "a b";
    }
    void readsTheSession() {
        QFETCH(QString, query);
        QFETCH(bool, succeeded);
        QFETCH(QString, userId);
        QFETCH(QString, msg);
        // The host is a bare placeholder; the fields checked here come from the query.
        const WeChatResult r = WeChatResult::fromUrl(QUrl(QStringLiteral("https://s/auth/wechat/result?") + query));
        QCOMPARE(r.succeeded(), succeeded);
        QCOMPARE(r.userId.value_or(QString()), userId);
        QCOMPARE(r.msg.value_or(QString()), msg);
        // The nickname is checked only for rows that carry one; its percent-encoded UTF-8 must
        // decode to the expected characters.
        if (query.contains(QLatin1String("nickname"))) QCOMPARE(r.nickname.value_or(QString()), QStringLiteral("小明"));
    }
};

MIREL_TEST_MAIN(TestWeChatResult)
#include "tst_wechat_result.moc"
