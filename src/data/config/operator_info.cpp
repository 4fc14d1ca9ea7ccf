/*
 * Reads the operator's details from settings, each value trimmed, and builds the footer lines from
 * them. Every unset field is left out, except the name, which has a built-in fallback.
 */
#include "data/config/operator_info.h"

#include "data/network/settings_store.h"

namespace {
QString setting(const char *key) {
    // A missing key and a blank or whitespace-only value both give an empty string.
    return SettingsStore::getString(QLatin1String(key)).value_or(QString()).trimmed();
}
}  // namespace

QString OperatorInfo::name() {
    const QString configured = setting("operator_name");
    return configured.isEmpty() ? QStringLiteral("澜策") : configured;
}

QString OperatorInfo::website() {
    return setting("operator_website");
}
QString OperatorInfo::supportEmail() {
    return setting("operator_support_email");
}
QString OperatorInfo::telecomLicence() {
    return setting("operator_telecom_licence");
}
QString OperatorInfo::icpFiling() {
    return setting("operator_icp_filing");
}

QStringList OperatorInfo::footerLines() {
    QStringList lines;
    if (const QString web = website(); !web.isEmpty()) lines << QStringLiteral("官方网站：") + web;
    // This line is added unconditionally, so footerLines never returns an empty list even when no
    // operator key is set.
    lines << QStringLiteral("© 2026 ") + name() + QStringLiteral(" 版权所有");
    if (const QString licence = telecomLicence(); !licence.isEmpty())
        lines << QStringLiteral("增值电信业务经营许可证：") + licence;
    if (const QString filing = icpFiling(); !filing.isEmpty()) lines << QStringLiteral("ICP 备案：") + filing;
    return lines;
}
