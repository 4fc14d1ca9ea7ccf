#pragma once

// The model catalogue.

#include "data/models/json_writer.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct ModelInfo {
    QString name;   // required
    QString model;  // required
    std::optional<QString> displayName;
    std::optional<QString> description;
    bool supportsThinking = false;
    bool supportsReasoningEffort = false;

    static ModelInfo fromJson(const QJsonObject &o);
    // "name", "model", "display_name", "description", "supports_thinking",
    // "supports_reasoning_effort": the element form of the cache "cache_models".
    json::ObjectWriter toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    bool operator==(const ModelInfo &) const = default;
};

struct ModelsResponse {
    QList<ModelInfo> models;  // every element must be an object

    // Needs "models".
    static ModelsResponse fromJson(const QJsonObject &o);
};
