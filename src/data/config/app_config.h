#pragma once

#include <QUrl>

// Where the servers are: the environment variable MIREL_API_BASE_URL, else the settings.json key
// "api_base_url"; the update server: "update_base_url", defaulting to the REST base URL. The
// client has no built-in host.
namespace AppConfig {
QUrl apiBaseUrl();
QUrl updateBaseUrl();
// What the user is told when a request finds no server configured.
QString noServerMessage();
}  // namespace AppConfig
