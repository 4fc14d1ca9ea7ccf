// What a failed submission shows, the failure text of a run, and the thread title of a prompt.

#include "data/models/json_reader.h"
#include "data/network/api_error.h"
#include "features/chat/chat_run_texts.h"
#include "test_main.h"
#include "utils/logger.h"

#include <QJsonObject>
#include <QTest>

using chat_texts::describeSubmitFailure;

class TstChatTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void submitFailure_data();
    void submitFailure();
    void runFailureText_data();
    void runFailureText();
    void title_data();
    void title();
};

// Each row feeds one of two sources. "text" wraps `message` in a json::FormatError. "api" builds
// an ApiError from kind, status and a body with `detail`. An expected "<S>" means the result must
// equal errorText() of that same error, so those rows need not restate the text.
void TstChatTexts::submitFailure_data() {
    QTest::addColumn<QString>("source");  // "text": a plain error with `message`; "api": an HTTP client error
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");  // the answer body's "detail"
    QTest::addColumn<QString>("expectedDetail");
    QTest::addColumn<QString>("expectedCode");  // "<S>": the error's own text

    // Stored as int because the column is int; the rows that carry a status use this kind.
    const int bad = int(ErrorKind::badResponse);
    // A 402 marker with nothing after the colon gets the fixed credit text as detail, and its code
    // becomes credit_insufficient instead of the error text.
    QTest::newRow("402 marker at the end") << "text" << 0 << 0 << "create 业务错误: HTTP_402:"
                                           << ""
                                           << "积分余额不足，请充值后使用"
                                           << "credit_insufficient";
    // Text after the marker is kept exactly, leading blank included: "run failed HTTP_402: 余额为 0"
    // gives " 余额为 0". What stands before the marker is dropped.
    QTest::newRow("402 marker with text") << "text" << 0 << 0 << "run failed HTTP_402: 余额为 0"
                                          << ""
                                          << " 余额为 0"
                                          << "credit_insufficient";
    // For an HTTP error the body's "detail" is shown, not its "message" field. Status 402 maps to
    // the same code as the text marker.
    QTest::newRow("402 status with detail") << "api" << bad << 402 << ""
                                            << "积分不足，请充值"
                                            << "积分不足，请充值"
                                            << "credit_insufficient";
    QTest::newRow("402 status without detail") << "api" << bad << 402 << ""
                                               << ""
                                               << "积分余额不足，请充值后使用"
                                               << "credit_insufficient";
    // Status 403 has its own fallback text, but its code stays the error's own text. In these
    // rows, only 402 yields credit_insufficient.
    QTest::newRow("403 marker alone") << "text" << 0 << 0 << "HTTP_403:"
                                      << ""
                                      << "访问被拒绝，请检查登录状态是否已过期"
                                      << "<S>";
    QTest::newRow("404 marker with text") << "text" << 0 << 0 << "HTTP_404:无此接口"
                                          << ""
                                          << "无此接口"
                                          << "<S>";
    // "x HTTP_429: 请稍后" gives " 请稍后": the prefix "x " goes and the blank after the colon stays.
    QTest::newRow("429 marker keeps the blank") << "text" << 0 << 0 << "x HTTP_429: 请稍后"
                                                << ""
                                                << " 请稍后"
                                                << "<S>";
    QTest::newRow("429 marker alone") << "text" << 0 << 0 << "HTTP_429:"
                                      << ""
                                      << "请求过于频繁，请稍后重试"
                                      << "<S>";
    // Only the first marker splits the text; the second "HTTP_404:" is kept as part of the detail.
    QTest::newRow("first marker wins") << "text" << 0 << 0 << "HTTP_404: a HTTP_404: b"
                                       << ""
                                       << " a HTTP_404: b"
                                       << "<S>";
    QTest::newRow("service marker") << "text" << 0 << 0 << "SERVICE_UNAVAILABLE"
                                    << ""
                                    << "服务暂时不可用，请稍后重试"
                                    << "<S>";
    // A 500 with a body detail shows that detail unchanged.
    QTest::newRow("server detail") << "api" << bad << 500 << ""
                                   << "模型繁忙"
                                   << "模型繁忙"
                                   << "<S>";
    // Each kind of time-out or connection failure has its own text, with no status attached.
    QTest::newRow("connection time-out") << "api" << int(ErrorKind::connectionTimeout) << 0 << ""
                                         << ""
                                         << "连接服务器超时，请检查网络连接"
                                         << "<S>";
    QTest::newRow("send time-out") << "api" << int(ErrorKind::sendTimeout) << 0 << ""
                                   << ""
                                   << "发送请求超时，请检查网络连接"
                                   << "<S>";
    QTest::newRow("receive time-out") << "api" << int(ErrorKind::receiveTimeout) << 0 << ""
                                      << ""
                                      << "接收响应超时，请稍后重试"
                                      << "<S>";
    QTest::newRow("connection error") << "api" << int(ErrorKind::connectionError) << 0 << ""
                                      << ""
                                      << "无法连接到服务器，请检查网络连接"
                                      << "<S>";
    // A bad response with no detail puts its status number into the fallback text, here 503.
    QTest::newRow("bad response without detail") << "api" << bad << 503 << ""
                                                 << ""
                                                 << "请求失败（503），请稍后重试"
                                                 << "<S>";
    QTest::newRow("cancelled, no status") << "api" << int(ErrorKind::cancel) << 0 << ""
                                          << ""
                                          << "网络异常，请检查连接后重试"
                                          << "<S>";
    // A whole-call time limit is not mapped: both detail and code are the error's text, which here
    // is `message` itself.
    QTest::newRow("whole-call limit") << "api" << int(ErrorKind::timeLimit) << 0
                                      << "TimeoutException after 0:00:10.000000"
                                      << ""
                                      << "<S>"
                                      << "<S>";
    // Text with no known marker falls through, so both detail and code equal the error's text.
    QTest::newRow("no run id") << "text" << 0 << 0 << "创建运行失败：响应中未找到 run_id"
                               << ""
                               << "<S>"
                               << "<S>";
}

// The expected values are compared against errorText() of the very error passed to
// describeSubmitFailure(), so "<S>" rows follow whatever that text is.
void TstChatTexts::submitFailure() {
    QFETCH(QString, source);
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    QFETCH(QString, expectedDetail);
    QFETCH(QString, expectedCode);

    chat_texts::SubmitFailure failure;
    QString text;
    if (source == QLatin1String("text")) {
        const json::FormatError error(message);
        text = errorText(error);
        failure = describeSubmitFailure(error);
    } else {
        // An empty message column becomes "failed", so every ApiError here is built with non-empty
        // text.
        ApiError error(ErrorKind(kind), message.isEmpty() ? QStringLiteral("failed") : message);
        // The body always carries "message": "ignored". No row expects "ignored", which shows that
        // field is never used for the detail.
        QJsonObject body{{QStringLiteral("message"), QStringLiteral("ignored")}};
        if (!detail.isEmpty()) body.insert(QStringLiteral("detail"), detail);
        // A response is attached only when status > 0; the time-out, connection and cancel rows
        // therefore have no status and no body.
        if (status > 0) error.withResponse(status, body, {});
        text = errorText(error);
        failure = describeSubmitFailure(error);
    }
    QCOMPARE(failure.detail, expectedDetail == QLatin1String("<S>") ? text : expectedDetail);
    QCOMPARE(failure.code, expectedCode == QLatin1String("<S>") ? text : expectedCode);
}

// A run's own error text wins over its status. Without one, each of interrupted, cancelled and
// failed gets its own retry hint.
void TstChatTexts::runFailureText_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("expected");
    QTest::newRow("own error") << "error"
                               << "上游超时"
                               << "上游超时";
    QTest::newRow("interrupted") << "interrupted"
                                 << ""
                                 << "任务已中断，点击重试可再次提交。";
    QTest::newRow("cancelled") << "cancelled"
                               << ""
                               << "任务已取消，点击重试可再次提交。";
    QTest::newRow("failed") << "failed"
                            << ""
                            << "任务执行失败，点击重试可再次提交。";
}

void TstChatTexts::runFailureText() {
    QFETCH(QString, status);
    QFETCH(QString, error);
    QFETCH(QString, expected);
    Run run;
    run.status = status;
    // Left unset when the column is empty, so the status text is what gets chosen.
    if (!error.isEmpty()) run.error = error;
    QCOMPARE(chat_texts::runFailureText(run), expected);
}

// Titles are measured in UTF-16 units. Up to 50 stay whole; longer ones are cut to 50 and given
// "...". The cut never splits a surrogate pair.
void TstChatTexts::title_data() {
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("expected");
    const QString fifty = QString(25, QChar(0x8305)) + QString(25, QLatin1Char('a'));  // 茅 × 25, a × 25
    QTest::newRow("50 characters stay whole") << fifty << fifty;
    // 51 units: the first 50 are kept and "..." is appended.
    QTest::newRow("51 characters are cut") << fifty + QStringLiteral("b") << fifty + QStringLiteral("...");
    // 49 'a' then the pair at units 49 and 50. A cut at 50 would split it, so the pair is dropped
    // and 49 'a' plus "..." remain.
    const QString pairAtCut = QString(49, QLatin1Char('a')) + QStringLiteral("\U0001F600") + QStringLiteral("tail");
    QTest::newRow("a pair at the cut stays whole")
        << pairAtCut << QString(49, QLatin1Char('a')) + QStringLiteral("...");
    const QString pairBefore = QString(48, QLatin1Char('a')) + QStringLiteral("\U0001F600") + QStringLiteral("tail");
    // With 48 'a' the pair sits at units 48 and 49, inside the 50, so left(50) keeps it whole.
    QTest::newRow("a pair before the cut") << pairBefore << pairBefore.left(50) + QStringLiteral("...");
}

void TstChatTexts::title() {
    QFETCH(QString, prompt);
    QFETCH(QString, expected);
    const QString title = chat_texts::threadTitle(prompt);
    QCOMPARE(title, expected);
    QVERIFY(!title.toUtf8().contains("\xEF\xBF\xBD"));  // no broken half of a pair
}

MIREL_TEST_MAIN(TstChatTexts)
#include "tst_chat_texts.moc"
