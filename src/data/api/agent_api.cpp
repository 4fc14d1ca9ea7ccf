#include "data/api/agent_api.h"

#include "data/models/json_reader.h"
#include "data/network/api_envelope.h"
#include "utils/logger.h"

// Request options are always a named variable: GCC 12 destroys an aggregate temporary that is
// built inside a co_await expression twice (a double free once it holds a query or headers).
QCoro::Task<AgentsListResponse> AgentApi::list() {
    co_return co_await fetch(QStringLiteral("list"));
}

QCoro::Task<AgentsListResponse> AgentApi::listPublic() {
    co_return co_await fetch(QStringLiteral("listPublic"));
}

QCoro::Task<AgentsListResponse> AgentApi::fetch(QString operation) {
    try {
        RequestOptions options{.limit = callLimit};
        const HttpResponse response = co_await client_.get(QStringLiteral("/api/uc/agents"), std::move(options));
        // Only an object can be asked for "data".
        const QJsonObject answer = json::requireObject(response.data, QStringLiteral("agents answer"));
        const QJsonValue data = answer.value(QStringLiteral("data"));
        const QJsonValue payload = data.isNull() || data.isUndefined() ? QJsonValue(answer) : data;
        co_return AgentsListResponse::fromJson(json::requireObject(payload, QStringLiteral("agents payload")));
    } catch (const std::exception &e) {
        Logger::w(QStringLiteral("AgentApi"), Logger::failedRead(operation, errorText(e)));
        throw;
    }
}
