#pragma once

#include <QStringList>

// The operator's data, shown by the footer, the About page and the privacy policy: they belong to
// the deployment, not to the code that shows them.
namespace OperatorInfo {
inline const QString kName = QStringLiteral("澜策智能科技有限公司");
inline const QString kWebsite = QStringLiteral("https://mirel.example.com");
inline const QString kSupportEmail = QStringLiteral("support@mirel.example.com");
inline const QString kTelecomLicence = QStringLiteral("沪B2-20260001");
inline const QString kIcpFiling = QStringLiteral("沪ICP备2026000001号-1");

inline QStringList footerLines() {
    return {QStringLiteral("官方网站：") + kWebsite, QStringLiteral("© 2026 ") + kName + QStringLiteral(" 版权所有"),
            QStringLiteral("增值电信业务经营许可证：") + kTelecomLicence, QStringLiteral("ICP 备案：") + kIcpFiling};
}
}  // namespace OperatorInfo
