/*
 * Fetches the model catalogue and reads it into a ModelsResponse. Any failure is logged as a
 * warning and then rethrown to the caller.
 */
#include "data/api/models_api.h"

#include "data/models/json_reader.h"
#include "data/network/api_envelope.h"
#include "utils/logger.h"

QCoro::Task<ModelsResponse> ModelsApi::list() {
    try {
        // This path has the client's longer time-outs.
        const HttpResponse response = co_await client_.get(QStringLiteral("/api/uc/models"));
        QJsonValue payload = response.data;
        if (response.data.isObject()) {
            const QJsonValue data = response.data.toObject().value(QStringLiteral("data"));
            // A null or missing "data" leaves the whole answer as the payload, so a bare catalogue
            // object still reads. Any other "data" replaces it and must pass requireObject.
            if (!data.isNull() && !data.isUndefined()) payload = data;
        }
        co_return ModelsResponse::fromJson(json::requireObject(payload, QStringLiteral("models answer")));
    } catch (const std::exception &e) {
        Logger::w(QStringLiteral("ModelsApi"), Logger::failedRead(QStringLiteral("list"), errorText(e)));
        throw;
    }
}
