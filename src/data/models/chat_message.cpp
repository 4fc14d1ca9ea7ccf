/*
 * Turns transcript bubbles and their tool steps into JSON and back, and builds altered copies of a
 * message. fromJson reads each key through the json strict helpers, and tool steps and attached
 * files go through their own fromJson. toOrderedJson writes the keys in a fixed order with
 * ObjectWriter, nesting each step's and file's own ordered form. copyWith copies the whole
 * message, then overwrites only the fields whose Changes value is set. errorMessage, hintText and
 * isResumePlaceholder are neither read nor written here, so they live only in memory.
 */
#include "data/models/chat_message.h"

#include "data/models/json_reader.h"

ToolStep ToolStep::fromJson(const QJsonObject &o) {
    ToolStep step;
    step.id = json::strictString(o, QStringLiteral("id"));
    step.name = json::strictString(o, QStringLiteral("name"));
    // Unlike the other keys, args is read with toObject, so an array, text or number quietly
    // becomes an empty object instead of failing the read.
    step.args = o.value(QStringLiteral("args")).toObject();
    step.result = json::strictOptionalString(o, QStringLiteral("result"));
    return step;
}

json::ObjectWriter ToolStep::toOrderedJson() const {
    json::ObjectWriter writer;
    // addOrNull keeps "result" present as null while the call is unfinished, so a written step
    // always has all four keys.
    writer.add(u"id", id).add(u"name", name).add(u"args", QJsonValue(args)).addOrNull(u"result", result);
    return writer;
}

ChatMessage ChatMessage::fromJson(const QJsonObject &o) {
    ChatMessage message;
    // A bubble with no role reads as an assistant bubble, matching the field's default.
    message.role = json::strictString(o, QStringLiteral("role"), QStringLiteral("assistant"));
    message.content = json::strictString(o, QStringLiteral("content"));
    message.reasoningContent = json::strictOptionalString(o, QStringLiteral("reasoningContent"));
    // Each element goes through ToolStep::fromJson, so a wrong kind inside any one step fails the
    // whole message read.
    message.toolSteps =
        json::readStrictList<ToolStep>(json::strictArray(o, QStringLiteral("toolSteps")), &ToolStep::fromJson);
    message.attachedFiles = json::readStrictList<AttachedFile>(json::strictArray(o, QStringLiteral("attachedFiles")),
                                                               &AttachedFile::fromJson);
    message.thinkingDuration = json::strictOptionalInt(o, QStringLiteral("thinkingDuration"));
    message.threadId = json::strictOptionalString(o, QStringLiteral("threadId"));
    message.messageId = json::strictOptionalString(o, QStringLiteral("messageId"));
    message.time = json::strictOptionalString(o, QStringLiteral("time"));
    // A missing or null "streaming" reads as false, so a stored message is not restored as still
    // streaming.
    message.streaming = json::strictBool(o, QStringLiteral("streaming"), false);
    message.error = json::strictOptionalString(o, QStringLiteral("error"));
    return message;
}

json::ObjectWriter ChatMessage::toOrderedJson() const {
    json::ArrayWriter steps;
    for (const ToolStep &s : toolSteps) steps.append(s.toOrderedJson());
    json::ArrayWriter files;
    for (const AttachedFile &f : attachedFiles) files.append(f.toOrderedJson());
    json::ObjectWriter writer;
    writer.add(u"role", role)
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
    return writer;
}

// Error, errorMessage and hintText are assigned as optionals, and the lists and flags are
// dereferenced, but each only when set; for example Changes{.streaming = false} gives a copy that
// differs from this message only in streaming.
ChatMessage ChatMessage::copyWith(const Changes &c) const {
    ChatMessage message = *this;
    if (c.attachedFiles) message.attachedFiles = *c.attachedFiles;
    if (c.error) message.error = c.error;
    if (c.errorMessage) message.errorMessage = c.errorMessage;
    if (c.hintText) message.hintText = c.hintText;
    if (c.isResumePlaceholder) message.isResumePlaceholder = *c.isResumePlaceholder;
    if (c.streaming) message.streaming = *c.streaming;
    if (c.toolSteps) message.toolSteps = *c.toolSteps;
    return message;
}
