/*
 * Reads and writes agent catalogue entries. Agent::fromJson is lenient with text fields but strict
 * with list fields, and toOrderedJson writes the keys in a fixed order.
 * AgentsListResponse::fromJson decodes the list element by element, so one bad agent doesn't fail
 * the whole list.
 */
#include "data/models/agent_models.h"

#include "data/models/json_reader.h"
#include "utils/logger.h"

namespace {
QString agentModelsText(const QJsonObject &o, const char *key) {
    // Any JSON kind is turned into text and then trimmed.
    return json::toText(o.value(QLatin1String(key))).trimmed();
}

std::optional<QString> agentModelsOptionalText(const QJsonObject &o, const char *key) {
    const QJsonValue value = o.value(QLatin1String(key));
    // Null and absent both become none; present text is not trimmed.
    if (value.isNull() || value.isUndefined()) return std::nullopt;
    return json::toText(value);
}

std::optional<QStringList> texts(const QJsonObject &o, const char *key) {
    const QJsonValue value = o.value(QLatin1String(key));
    if (value.isNull() || value.isUndefined()) return std::nullopt;
    // A value that is present and not null goes to strictArray, so a non-list value throws;
    // elements that are not strings are dropped.
    const QJsonArray array = json::strictArray(o, QLatin1String(key));
    QStringList out;
    for (const QJsonValue &e : array) {
        if (e.isString()) out << e.toString();
    }
    return out;
}
}  // namespace

Agent Agent::fromJson(const QJsonObject &o) {
    Agent agent;
    agent.name = agentModelsText(o, "name");
    agent.displayName = agentModelsText(o, "display_name");
    agent.description = agentModelsText(o, "description");
    agent.model = agentModelsOptionalText(o, "model");
    agent.toolGroups = texts(o, "tool_groups");
    agent.skills = texts(o, "skills");
    agent.soul = agentModelsOptionalText(o, "soul");
    agent.defaultPrompt = agentModelsText(o, "default_prompt");
    return agent;
}

json::ObjectWriter Agent::toOrderedJson() const {
    const auto list = [](const std::optional<QStringList> &l) {
        // An absent list is written as null, not left out.
        if (!l) return QJsonValue(QJsonValue::Null);
        return QJsonValue(QJsonArray::fromStringList(*l));
    };
    json::ObjectWriter writer;
    writer.add(u"name", name)
        .add(u"display_name", displayName)
        .add(u"description", description)
        .addOrNull(u"model", model)
        .add(u"tool_groups", list(toolGroups))
        .add(u"skills", list(skills))
        .addOrNull(u"soul", soul);
    // Only default_prompt is left out, and only when it is empty.
    if (!defaultPrompt.isEmpty()) writer.add(u"default_prompt", defaultPrompt);
    return writer;
}

AgentsListResponse AgentsListResponse::fromJson(const QJsonObject &o) {
    json::requireAnyKeyNamed(o, {QStringLiteral("agents")}, QStringLiteral("智能体列表"));
    AgentsListResponse response;
    const QJsonArray array = json::strictArray(o, QStringLiteral("agents"));
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue value = array.at(i);
        // Elements that are not objects are skipped without a warning.
        if (!value.isObject()) continue;
        try {
            Agent agent = Agent::fromJson(value.toObject());
            // Agents whose trimmed name is empty are dropped.
            if (!agent.name.isEmpty()) response.agents.append(std::move(agent));
        } catch (const std::exception &e) {
            QString line = QStringLiteral("跳过第 %1 条格式异常的智能体数据（已忽略，不影响整个列表加载）| %2")
                               .arg(i)
                               .arg(errorText(e));
            const QString frame = Logger::currentStack(1);
            if (!frame.isEmpty()) line += QStringLiteral("\n  ") + frame;
            Logger::w(QStringLiteral("AgentsListResponse"), line);
        }
    }
    return response;
}
