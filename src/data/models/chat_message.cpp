#include "data/models/chat_message.h"

#include "data/models/json_reader.h"

ToolStep ToolStep::fromJson(const QJsonObject &o) {
    ToolStep s;
    s.id = json::strictString(o, QStringLiteral("id"));
    s.name = json::strictString(o, QStringLiteral("name"));
    s.args = o.value(QStringLiteral("args")).toObject();
    s.result = json::strictOptionalString(o, QStringLiteral("result"));
    return s;
}

json::ObjectWriter ToolStep::toOrderedJson() const {
    json::ObjectWriter w;
    w.add(u"id", id).add(u"name", name).add(u"args", QJsonValue(args)).addOrNull(u"result", result);
    return w;
}

ChatMessage ChatMessage::fromJson(const QJsonObject &o) {
    ChatMessage m;
    m.role = json::strictString(o, QStringLiteral("role"), QStringLiteral("assistant"));
    m.content = json::strictString(o, QStringLiteral("content"));
    m.reasoningContent = json::strictOptionalString(o, QStringLiteral("reasoningContent"));
    m.toolSteps = json::readStrictList<ToolStep>(json::strictArray(o, QStringLiteral("toolSteps")), &ToolStep::fromJson);
    m.attachedFiles =
        json::readStrictList<AttachedFile>(json::strictArray(o, QStringLiteral("attachedFiles")), &AttachedFile::fromJson);
    m.thinkingDuration = json::strictOptionalInt(o, QStringLiteral("thinkingDuration"));
    m.threadId = json::strictOptionalString(o, QStringLiteral("threadId"));
    m.messageId = json::strictOptionalString(o, QStringLiteral("messageId"));
    m.time = json::strictOptionalString(o, QStringLiteral("time"));
    m.streaming = json::strictBool(o, QStringLiteral("streaming"), false);
    m.error = json::strictOptionalString(o, QStringLiteral("error"));
    return m;
}

json::ObjectWriter ChatMessage::toOrderedJson() const {
    json::ArrayWriter steps;
    for (const ToolStep &s : toolSteps) steps.append(s.toOrderedJson());
    json::ArrayWriter files;
    for (const AttachedFile &f : attachedFiles) files.append(f.toOrderedJson());
    json::ObjectWriter w;
    w.add(u"role", role)
        .add(u"content", content)
        .addOrNull(u"reasoningContent", reasoningContent)
        .add(u"toolSteps", steps)
        .add(u"attachedFiles", files)
        .addOrNull(u"thinkingDuration", thinkingDuration)
        .addOrNull(u"threadId", threadId)
        .addOrNull(u"messageId", messageId)
        .addOrNull(u"time", time)
        .add(u"streaming", streaming)
        .addOrNull(u"error", error);
    return w;
}

ChatMessage ChatMessage::copyWith(const Changes &c) const {
    ChatMessage m = *this;
    if (c.attachedFiles) m.attachedFiles = *c.attachedFiles;
    if (c.error) m.error = c.error;
    if (c.errorMessage) m.errorMessage = c.errorMessage;
    if (c.hintText) m.hintText = c.hintText;
    if (c.isResumePlaceholder) m.isResumePlaceholder = *c.isResumePlaceholder;
    if (c.streaming) m.streaming = *c.streaming;
    if (c.toolSteps) m.toolSteps = *c.toolSteps;
    return m;
}
