/*
 * Resolves the REST and update server base URLs from the environment or settings. Text that does
 * not parse to a URL with a host counts as unset and gives an empty QUrl.
 */
#include "data/config/app_config.h"

#include "data/network/settings_store.h"

#include <QProcessEnvironment>

namespace {
QUrl parse(const QString &text) {
    const QUrl url(text.trimmed());
    // A host-less text such as "example" parses as a relative URL, so it gives an empty QUrl.
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}
}  // namespace

QUrl AppConfig::apiBaseUrl() {
    const QString env = qEnvironmentVariable("MIREL_API_BASE_URL");
    // A non-blank environment value wins even when it fails to parse, and settings are then not
    // read.
    if (!env.trimmed().isEmpty()) return parse(env);
    return parse(SettingsStore::getString(QStringLiteral("api_base_url")).value_or(QString()));
}

QUrl AppConfig::updateBaseUrl() {
    const QUrl own = parse(SettingsStore::getString(QStringLiteral("update_base_url")).value_or(QString()));
    return own.isValid() ? own : apiBaseUrl();
}

QString AppConfig::noServerMessage() {
    return QStringLiteral("未配置服务器地址（MIREL_API_BASE_URL 或 settings.json 中的 api_base_url）");
}
