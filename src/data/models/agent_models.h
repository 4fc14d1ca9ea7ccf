#pragma once

// The agent catalogue.

#include "data/models/json_writer.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct Agent {
    QString name;
    QString displayName;
    QString description;
    std::optional<QString> model;
    std::optional<QStringList> toolGroups;
    std::optional<QStringList> skills;
    std::optional<QString> soul;
    QString defaultPrompt;

    // Texts accept any kind (turned into text; name, display name, description and default prompt
    // trimmed); "tool_groups" and "skills" must be lists or none and keep their text elements.
    static Agent fromJson(const QJsonObject &o);
    // "name", "display_name", "description", "model", "tool_groups", "skills", "soul", and
    // "default_prompt" last only when it is not empty: the element form of "cache_agents_<user>".
    json::ObjectWriter toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    bool operator==(const Agent &) const = default;
};

struct AgentsListResponse {
    QList<Agent> agents;

    // Survives bad elements: non-objects are skipped silently, unreadable ones with a warning, and
    // agents without a name are dropped. "agents" itself must be a list or none.
    // Needs "agents".
    static AgentsListResponse fromJson(const QJsonObject &o);
};
