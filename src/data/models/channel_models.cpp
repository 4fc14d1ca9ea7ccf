/*
 * Decodes and encodes the push channel models. Readers accept the snake_case or camelCase form of
 * each key through firstString and firstBool and fall back to defaults. Writers emit snake_case
 * only, so a written object reads back through the first key of each alias list. A fixed table
 * gives provider ids a display label and icon for when the server sends none.
 */
#include "data/models/channel_models.h"

#include "data/models/json_reader.h"

namespace {

// The first listed key that yields a string wins, else def, so the order of keys is the priority.
QString channelModelsFirstText(const QJsonObject &o, const QStringList &keys, const QString &def = QString()) {
    return json::firstString(o, keys).value_or(def);
}

bool firstFlag(const QJsonObject &o, const QStringList &keys, bool def) {
    return json::firstBool(o, keys).value_or(def);
}

struct ProviderLook {
    const char *provider;
    const char *label;
    const char *icon;
};

// Some ids share a label and icon, such as "feishu" and "feishu-webhook".
const ProviderLook kLooks[] = {
    {"email", "邮箱", "📧"},
    {"wechat", "个人微信", "💬"},
    {"wecom", "企业微信 AI", "🏢"},
    {"feishu", "飞书", "💼"},
    {"feishu-webhook", "飞书", "💼"},
    {"wechat-kf", "个人微信", "💬"},
    {"wecom-app", "企业微信应用", "🏢"},
    {"wecom-external", "企业微信好友", "🤝"},
};

const ProviderLook *channelModelsLookOf(const QString &provider) {
    for (const ProviderLook &l : kLooks) {
        // The match is exact and case-sensitive; unknown ids give null.
        if (provider == QLatin1String(l.provider)) return &l;
    }
    return nullptr;
}

}  // namespace

QString channelProviderLabel(const QString &provider) {
    const ProviderLook *l = channelModelsLookOf(provider);
    // An unknown provider shows its raw id as the label.
    return l ? QString::fromUtf8(l->label) : provider;
}

QString channelProviderIcon(const QString &provider) {
    const ProviderLook *l = channelModelsLookOf(provider);
    return QString::fromUtf8(l ? l->icon : "🔗");
}

ChannelPushPrefs ChannelPushPrefs::fromJson(const QJsonObject &o) {
    ChannelPushPrefs p;
    // Every flag defaults to on except pushChatResult, which defaults to off.
    p.pushEnabled = firstFlag(o, {QStringLiteral("push_enabled"), QStringLiteral("pushEnabled")}, true);
    p.pushOnSuccess = firstFlag(o, {QStringLiteral("push_on_success"), QStringLiteral("pushOnSuccess")}, true);
    p.pushOnError = firstFlag(o, {QStringLiteral("push_on_error"), QStringLiteral("pushOnError")}, true);
    // Also accepts "attachments_in_email" as a third alias.
    p.pushIncludeAttachment =
        firstFlag(o,
                  {QStringLiteral("push_include_attachment"), QStringLiteral("pushIncludeAttachment"),
                   QStringLiteral("attachments_in_email")},
                  true);
    p.pushChatResult = firstFlag(o, {QStringLiteral("push_chat_result"), QStringLiteral("pushChatResult")}, false);
    p.useHtml = firstFlag(o, {QStringLiteral("use_html"), QStringLiteral("useHtml")}, true);
    return p;
}

QJsonObject ChannelPushPrefs::toJson() const {
    return QJsonObject{{QStringLiteral("push_enabled"), pushEnabled},
                       {QStringLiteral("push_on_success"), pushOnSuccess},
                       {QStringLiteral("push_on_error"), pushOnError},
                       {QStringLiteral("push_include_attachment"), pushIncludeAttachment},
                       {QStringLiteral("push_chat_result"), pushChatResult},
                       {QStringLiteral("use_html"), useHtml}};
}

ChannelConnectionModel ChannelConnectionModel::fromJson(const QJsonObject &o) {
    // The checks below ask for one of the two id keys and the provider key; the label names the
    // object in the error text.
    json::requireAnyKey(o, {QStringLiteral("id"), QStringLiteral("external_account_id")}, QStringLiteral("连接"));
    json::requireAnyKey(o, {QStringLiteral("provider")}, QStringLiteral("连接"));
    ChannelConnectionModel c;
    // Example: with no "id" but "external_account_id" set to "abc", both id and maskedDisplay
    // become "abc" unless "masked_display" or "chat_id" is present.
    c.id = channelModelsFirstText(o, {QStringLiteral("id"), QStringLiteral("external_account_id")});
    c.provider = json::requiredNonEmptyString(o, QStringLiteral("provider"));
    // Status defaults to "pending" when absent.
    c.status = json::strictString(o, QStringLiteral("status"), QStringLiteral("pending"));
    c.maskedDisplay = channelModelsFirstText(
        o, {QStringLiteral("masked_display"), QStringLiteral("chat_id"), QStringLiteral("external_account_id")});
    const QJsonValue metadata = o.value(QStringLiteral("metadata"));
    // Preferences are read only from an object-valued "metadata"; any other metadata is ignored,
    // while a present "preferences" goes through requireObject.
    if (metadata.isObject()) {
        const QJsonValue prefs = metadata.toObject().value(QStringLiteral("preferences"));
        if (!json::isAbsent(prefs))
            c.preferences =
                ChannelPushPrefs::fromJson(json::requireObject(prefs, QStringLiteral("key \"preferences\"")));
    }
    return c;
}

QJsonObject ChannelConnectionModel::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("provider"), provider},
        {QStringLiteral("status"), status},
        {QStringLiteral("masked_display"), maskedDisplay},
        {QStringLiteral("metadata"), QJsonObject{{QStringLiteral("preferences"), preferences.toJson()}}}};
}

ChannelProviderStatus ChannelProviderStatus::fromJson(const QJsonObject &o) {
    json::requireAnyKey(o, {QStringLiteral("provider")}, QStringLiteral("通道"));
    ChannelProviderStatus s;
    s.provider = json::requiredNonEmptyString(o, QStringLiteral("provider"));
    // enabled defaults to true and configured to false.
    s.enabled = json::strictBool(o, QStringLiteral("enabled"), true);
    s.configured = json::strictBool(o, QStringLiteral("configured"), false);
    s.unavailableReason =
        json::firstString(o, {QStringLiteral("unavailable_reason"), QStringLiteral("unavailableReason")});
    const QString defaultLabel = s.provider.isEmpty() ? QStringLiteral("未知通道") : channelProviderLabel(s.provider);
    // A name or icon sent by the server wins; otherwise the table's label and icon for the
    // provider are used.
    s.displayName =
        channelModelsFirstText(o, {QStringLiteral("display_name"), QStringLiteral("displayName")}, defaultLabel);
    s.iconAsset = channelModelsFirstText(o, {QStringLiteral("icon_asset"), QStringLiteral("iconAsset")},
                                         channelProviderIcon(s.provider));
    return s;
}

QJsonObject ChannelProviderStatus::toJson() const {
    return QJsonObject{
        {QStringLiteral("provider"), provider},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("configured"), configured},
        {QStringLiteral("unavailable_reason"), unavailableReason ? QJsonValue(*unavailableReason) : QJsonValue()},
        {QStringLiteral("display_name"), displayName},
        {QStringLiteral("icon_asset"), iconAsset}};
}
