/*
 * Decodes the model catalogue answer and writes each model back with a fixed key order for the
 * cache. ModelsResponse::fromJson requires "models" and passes each array element to
 * ModelInfo::fromJson through readStrictList. ModelInfo requires both name fields, reads the
 * display fields as optional, and defaults both capability flags to false.
 */
#include "data/models/model_info.h"

#include "data/models/json_reader.h"

ModelInfo ModelInfo::fromJson(const QJsonObject &o) {
    ModelInfo model;
    model.name = json::requiredString(o, QStringLiteral("name"));
    model.model = json::requiredString(o, QStringLiteral("model"));
    model.displayName = json::strictOptionalString(o, QStringLiteral("display_name"));
    model.description = json::strictOptionalString(o, QStringLiteral("description"));
    model.supportsThinking = json::strictBool(o, QStringLiteral("supports_thinking"), false);
    model.supportsReasoningEffort = json::strictBool(o, QStringLiteral("supports_reasoning_effort"), false);
    return model;
}

json::ObjectWriter ModelInfo::toOrderedJson() const {
    json::ObjectWriter writer;
    // Absent optional fields are written as null, so every cached element carries all six keys in
    // the same order.
    writer.add(u"name", name)
        .add(u"model", model)
        .addOrNull(u"display_name", displayName)
        .addOrNull(u"description", description)
        .add(u"supports_thinking", supportsThinking)
        .add(u"supports_reasoning_effort", supportsReasoningEffort);
    return writer;
}

ModelsResponse ModelsResponse::fromJson(const QJsonObject &o) {
    // The key must be present before the array is read; strictArray then rejects a value of
    // another kind.
    json::requireAnyKeyNamed(o, {QStringLiteral("models")}, QStringLiteral("模型列表"));
    ModelsResponse response;
    response.models =
        json::readStrictList<ModelInfo>(json::strictArray(o, QStringLiteral("models")), &ModelInfo::fromJson);
    return response;
}
