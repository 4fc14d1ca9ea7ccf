#pragma once

#include <QStringList>

// The operator's information block under the login and About pages and the agreements: four
// lines that belong to the deployment, not to the code that shows them.
namespace OperatorInfo {
inline QStringList footerLines() {
    return {QStringLiteral("官方网站：https://mirel.example.com"),
            QStringLiteral("© 2026 澜策智能科技有限公司 版权所有"),
            QStringLiteral("增值电信业务经营许可证：沪B2-20260001"), QStringLiteral("ICP 备案：沪ICP备2026000001号-1")};
}
}  // namespace OperatorInfo
