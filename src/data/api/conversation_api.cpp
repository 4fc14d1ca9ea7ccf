/*
 * Client for the agent server's conversation threads: creating, reading, patching, deleting and
 * searching threads, and reading their runs, messages and artifacts. Thread paths come from
 * threadPath with each id percent-encoded. Calls that return one thread wrap the request in
 * apienvelope::evenIfRefused, so unwrapMap sees a refused or non-JSON answer and throws a
 * FormatError with its own text. List calls pick the array out of the answer or its "data"
 * instead. Failure handling differs by call: some rethrow, trySearch yields none,
 * getThreadMessages and listThreadArtifacts fall back to empty results, and getRunMessages returns
 * an empty page for a non-object answer.
 */
#include "data/api/conversation_api.h"

#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "data/network/api_envelope.h"
#include "utils/logger.h"

#include <QUrl>

// Request options are always a named variable: GCC 12 destroys an aggregate temporary that is
// built inside a co_await expression twice (a double free once it holds a query or headers).
namespace {
const QString kConversationApiTag = QStringLiteral("ConversationApi");
const QString kThreads = QStringLiteral("/api/deerflow/api/threads");

QString segment(const QString &id) {
    return QString::fromUtf8(QUrl::toPercentEncoding(id));
}

// Always throws a FormatError; with log false nothing is logged here, which is the case for empty
// answers.
[[noreturn]] void fail(const QString &message, bool log) {
    if (log) Logger::e(kConversationApiTag, message);
    throw json::FormatError(message);
}

}  // namespace

// E.g. threadId "a/b" with suffix "/state" gives "/api/deerflow/api/threads/a%2Fb/state"; the
// suffix is appended unencoded.
QString ConversationApi::threadPath(const QString &threadId, const QString &suffix) {
    return kThreads + QLatin1Char('/') + segment(threadId) + suffix;
}

// A 250-character text becomes its first 200 characters plus "...", 203 in all; 200 or fewer pass
// unchanged.
QString ConversationApi::preview(const QString &text) {
    return text.size() <= 200 ? text : text.left(200) + QStringLiteral("...");
}

// The agent server's answers are read here with texts of their own ("业务错误", "返回非 JSON 响应"), so
// the calls that use it take a refusal or a page that is no JSON as an answer to read.
QJsonObject ConversationApi::unwrapMap(const HttpResponse &response, const QString &op) {
    QJsonValue value = response.data;
    // A null value over a blank body is treated as an empty string, so it fails as an empty body
    // without a log line.
    if (value.isNull() && response.body.trimmed().isEmpty()) value = QString();
    // An answer delivered as a JSON string is parsed once more.
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) fail(QStringLiteral("%1 返回空响应体").arg(op), false);
        const auto parsed = json::parse(text.toUtf8());
        if (!parsed) fail(QStringLiteral("%1 返回非 JSON 响应: %2").arg(op, preview(text)), true);
        value = *parsed;
    }
    // Only the first element of an array answer is read; the rest are ignored.
    if (value.isArray()) {
        const QJsonArray list = value.toArray();
        if (list.isEmpty()) fail(QStringLiteral("%1 返回空数组").arg(op), false);
        value = list.first();
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const apienvelope::Reading reading = apienvelope::read(object);
        // Here "msg" is tried before "message", and any present value is turned into text even
        // when it is no string; only without both does refusalText supply the code. E.g.
        // {"code":500,"msg":"busy"} for create fails with "create 业务错误: busy".
        if (reading.verdict == apienvelope::Verdict::refused) {
            const QJsonValue msg = object.value(QStringLiteral("msg"));
            const QJsonValue message = object.value(QStringLiteral("message"));
            const QString text = !json::isAbsent(msg)       ? json::toText(msg)
                                 : !json::isAbsent(message) ? json::toText(message)
                                                            : apienvelope::refusalText(reading);
            fail(QStringLiteral("%1 业务错误: %2").arg(op, text), true);
        }
        // An envelope in "data" that refuses speaks through its own text.
        if (const apienvelope::Reading inner = apienvelope::readAnswer(object);
            inner.verdict == apienvelope::Verdict::refused)
            fail(QStringLiteral("%1 业务错误: %2").arg(op, apienvelope::refusalText(inner)), true);
        // An object "data" is the payload, else the whole answer is, so {"id":"t1"} and
        // {"code":0,"data":{"id":"t1"}} read alike.
        const QJsonValue data = object.value(QStringLiteral("data"));
        return data.isObject() ? data.toObject() : object;
    }
    // Numbers, booleans, and null over a non-blank body end here.
    const QString kind = json::kindName(value);
    Logger::e(kConversationApiTag, QStringLiteral("%1 响应结构异常: %2").arg(op, kind));
    throw json::FormatError(QStringLiteral("%1 响应结构异常，期望对象但收到 %2").arg(op, kind));
}

// evenIfRefused hands a refused answer back, so unwrapMap can fail with the server's text.
QCoro::Task<Thread> ConversationApi::create(std::optional<QString> assistantId, QJsonObject metadata) {
    json::ObjectWriter body;
    // assistant_id is left out when none is given; metadata is always sent, even when empty.
    if (assistantId) body.add(u"assistant_id", *assistantId);
    body.add(u"metadata", QJsonValue(metadata));
    RequestOptions options{.limit = callLimit};
    const HttpResponse response =
        co_await apienvelope::evenIfRefused(client_.post(kThreads, body.bytes(), std::move(options)));
    co_return Thread::fromJson(unwrapMap(response, QStringLiteral("create")));
}

QCoro::Task<Thread> ConversationApi::get(QString threadId) {
    RequestOptions options{.limit = callLimit};
    const HttpResponse response =
        co_await apienvelope::evenIfRefused(client_.get(threadPath(threadId), std::move(options)));
    co_return Thread::fromJson(unwrapMap(response, QStringLiteral("get")));
}

// Like patch and remove, this passes no options, so callLimit does not bound the call.
QCoro::Task<ThreadState> ConversationApi::getState(QString threadId) {
    const HttpResponse response =
        co_await apienvelope::evenIfRefused(client_.get(threadPath(threadId, QStringLiteral("/state"))));
    co_return ThreadState::fromJson(unwrapMap(response, QStringLiteral("getState")));
}

// Logs and rethrows every failure, unwrapMap's FormatError included; errorText appears both in the
// message and as the detail.
QCoro::Task<Thread> ConversationApi::patch(QString threadId, QJsonObject metadata) {
    try {
        json::ObjectWriter body;
        body.add(u"metadata", QJsonValue(metadata));
        const HttpResponse response =
            co_await apienvelope::evenIfRefused(client_.patch(threadPath(threadId), body.bytes()));
        co_return Thread::fromJson(unwrapMap(response, QStringLiteral("patch")));
    } catch (const std::exception &e) {
        Logger::e(kConversationApiTag, QStringLiteral("patch error: ") + errorText(e), errorText(e));
        throw;
    }
}

QCoro::Task<> ConversationApi::remove(QString threadId) {
    const HttpResponse response = co_await client_.del(threadPath(threadId));
    // The agent server answers a delete with nothing or a bare object; a refusal, a page that is
    // no JSON, or a gateway's {"error": ...}, still says the thread stays.
    apienvelope::requireDone(response, {.empty = true, .silent = true});
}

// A failed or malformed search reads as an empty page here; trySearch keeps the two apart.
QCoro::Task<QList<Thread>> ConversationApi::search(int offset) {
    std::optional<QList<Thread>> page = co_await trySearch(offset);
    co_return page ? *page : QList<Thread>();
}

QCoro::Task<std::optional<QList<Thread>>> ConversationApi::trySearch(int offset) {
    try {
        json::ObjectWriter body;
        // kSearchPageSize items per page; offset is passed through as given.
        body.add(u"limit", kSearchPageSize).add(u"offset", offset);
        RequestOptions options{.limit = callLimit};
        const HttpResponse response =
            co_await client_.post(kThreads + QStringLiteral("/search"), body.bytes(), std::move(options));
        Logger::i(kConversationApiTag,
                  QStringLiteral("search response keys=") +
                      (response.data.isObject() ? json::keyList(response.data.toObject()) : QStringLiteral("not_map")));
        // "data" replaces the answer only when present and not null, so {"data":null} is checked
        // as the object itself and yields none.
        QJsonValue list = response.data;
        if (response.data.isObject()) {
            const QJsonValue data = response.data.toObject().value(QStringLiteral("data"));
            if (!data.isNull() && !data.isUndefined()) list = data;
        }
        if (!list.isArray()) {
            Logger::w(kConversationApiTag, QStringLiteral("search unexpected data type: ") + json::kindName(list));
            co_return std::nullopt;
        }
        // Any exception from readStrictList lands in the catch and yields none, the same as a
        // failed request.
        QList<Thread> threads = json::readStrictList<Thread>(list.toArray(), &Thread::fromJson);
        Logger::i(kConversationApiTag, QStringLiteral("search found %1 threads").arg(threads.size()));
        co_return threads;
    } catch (const std::exception &e) {
        Logger::e(kConversationApiTag, QStringLiteral("search error"), errorText(e));
    }
    co_return std::nullopt;
}

// No catch: request and format failures reach the caller.
QCoro::Task<QList<Run>> ConversationApi::listRuns(QString threadId) {
    Logger::i(kConversationApiTag, QStringLiteral("listRuns threadId=") + threadId);
    const HttpResponse response = co_await client_.get(threadPath(threadId, QStringLiteral("/runs")));
    Logger::i(kConversationApiTag, QStringLiteral("listRuns response status=%1").arg(response.status));
    QJsonValue list = response.data;
    if (response.data.isObject()) {
        const QJsonObject object = response.data.toObject();
        const QJsonValue data = object.value(QStringLiteral("data"));
        // A "runs" key wins over "data" even when its value is no array.
        if (object.contains(QStringLiteral("runs")))
            list = object.value(QStringLiteral("runs"));
        else if (!data.isNull() && !data.isUndefined())
            list = data;
    }
    // "runs" wins even when it is null (no runs); any other answer without the list says nothing
    // about the runs, and read as none it would end the run that asked.
    const bool runsNull = response.data.isObject() && response.data.toObject().contains(QStringLiteral("runs")) &&
                          response.data.toObject().value(QStringLiteral("runs")).isNull();
    if (runsNull) {
        Logger::w(kConversationApiTag, QStringLiteral("listRuns data 不是 List: ") + json::kindName(list));
        co_return {};
    }
    // E.g. {} or {"data":{}} throws instead of reading as no runs.
    if (!list.isArray()) {
        const QString text = QStringLiteral("listRuns data 不是 List: ") + json::kindName(list);
        Logger::w(kConversationApiTag, text);
        throw json::FormatError(text);
    }
    const QList<Run> runs = json::readStrictList<Run>(list.toArray(), &Run::fromJson);
    Logger::i(kConversationApiTag, QStringLiteral("listRuns 解析到 %1 条").arg(runs.size()));
    co_return runs;
}

QCoro::Task<RunMessagesPageResponse> ConversationApi::getRunMessages(QString threadId, QString runId,
                                                                     std::optional<qint64> beforeSeq) {
    Logger::i(kConversationApiTag, QStringLiteral("getRunMessages threadId=%1 runId=%2 limit=%3 beforeSeq=%4")
                                       .arg(threadId, runId)
                                       .arg(kRunMessagesLimit)
                                       .arg(beforeSeq ? QString::number(*beforeSeq) : QStringLiteral("null")));
    // limit is always kRunMessagesLimit; before_seq is added only when given.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QString::number(kRunMessagesLimit));
    if (beforeSeq) query.addQueryItem(QStringLiteral("before_seq"), QString::number(*beforeSeq));
    // Only the query is set, so callLimit does not bound this call.
    RequestOptions options{.query = query};
    const HttpResponse response = co_await client_.get(
        threadPath(threadId, QStringLiteral("/runs/") + segment(runId) + QStringLiteral("/messages")),
        std::move(options));
    Logger::i(kConversationApiTag, QStringLiteral("getRunMessages response status=%1").arg(response.status));
    // A non-object answer is logged in full and read as an empty page, not as an error.
    if (!response.data.isObject()) {
        Logger::w(kConversationApiTag,
                  QStringLiteral("getRunMessages 响应格式异常(res.data 非 Map): ") + json::toText(response.data));
        co_return {};
    }
    co_return RunMessagesPageResponse::fromJson(response.data.toObject());
}

QCoro::Task<RunMessagesPageResponse> ConversationApi::getThreadMessages(QString threadId) {
    try {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("limit"), QString::number(kThreadMessagesLimit));
        RequestOptions options{.query = query};
        const HttpResponse response =
            co_await client_.get(threadPath(threadId, QStringLiteral("/messages")), std::move(options));
        QJsonValue value = response.data;
        if (response.data.isObject()) {
            const QJsonValue data = response.data.toObject().value(QStringLiteral("data"));
            if (!data.isNull() && !data.isUndefined()) value = data;
        }
        // A bare list, or one in "data", becomes a page holding only the messages; an object is
        // read as a full page.
        if (value.isArray()) {
            RunMessagesPageResponse page;
            page.data = json::readStrictList<RunMessage>(value.toArray(), &RunMessage::fromJson);
            co_return page;
        }
        if (value.isObject()) co_return RunMessagesPageResponse::fromJson(value.toObject());
    } catch (const std::exception &e) {
        Logger::e(kConversationApiTag, QStringLiteral("getThreadMessages error"), errorText(e));
    }
    // Failures, and answers that are neither list nor object, end in an empty page.
    co_return {};
}

QCoro::Task<QJsonArray> ConversationApi::listThreadArtifacts(QString threadId) {
    try {
        RequestOptions options{.limit = callLimit};
        const HttpResponse response =
            co_await client_.get(threadPath(threadId, QStringLiteral("/artifacts")), std::move(options));
        // Only a bare array or an array in "data" counts; anything else gives an empty array, and
        // a failed request also logs a warning.
        if (response.data.isArray()) co_return response.data.toArray();
        if (response.data.isObject()) {
            const QJsonValue data = response.data.toObject().value(QStringLiteral("data"));
            if (data.isArray()) co_return data.toArray();
        }
    } catch (const std::exception &e) {
        Logger::w(kConversationApiTag, QStringLiteral("listThreadArtifacts error: ") + errorText(e));
    }
    co_return {};
}

// Builds the same request as create, but the metadata arrives as an ObjectWriter and is embedded
// as written; failures carry create's label.
QCoro::Task<Thread> ConversationApi::createOrdered(std::optional<QString> assistantId, json::ObjectWriter metadata) {
    json::ObjectWriter body;
    if (assistantId) body.add(u"assistant_id", *assistantId);
    body.add(u"metadata", metadata);
    RequestOptions options{.limit = callLimit};
    const HttpResponse response =
        co_await apienvelope::evenIfRefused(client_.post(kThreads, body.bytes(), std::move(options)));
    co_return Thread::fromJson(unwrapMap(response, QStringLiteral("create")));
}
