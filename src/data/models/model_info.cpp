#include "data/models/model_info.h"

#include "data/models/json_reader.h"

ModelInfo ModelInfo::fromJson(const QJsonObject &o) {
    ModelInfo m;
    m.name = json::requiredString(o, QStringLiteral("name"));
    m.model = json::requiredString(o, QStringLiteral("model"));
    m.displayName = json::strictOptionalString(o, QStringLiteral("display_name"));
    m.description = json::strictOptionalString(o, QStringLiteral("description"));
    m.supportsThinking = json::strictBool(o, QStringLiteral("supports_thinking"), false);
    m.supportsReasoningEffort = json::strictBool(o, QStringLiteral("supports_reasoning_effort"), false);
    return m;
}

json::ObjectWriter ModelInfo::toOrderedJson() const {
    json::ObjectWriter w;
    w.add(u"name", name)
        .add(u"model", model)
        .addOrNull(u"display_name", displayName)
        .addOrNull(u"description", description)
        .add(u"supports_thinking", supportsThinking)
        .add(u"supports_reasoning_effort", supportsReasoningEffort);
    return w;
}

ModelsResponse ModelsResponse::fromJson(const QJsonObject &o) {
    ModelsResponse r;
    r.models = json::readStrictList<ModelInfo>(json::strictArray(o, QStringLiteral("models")), &ModelInfo::fromJson);
    return r;
}
