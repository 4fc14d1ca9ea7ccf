#pragma once

#include <QString>
#include <QStringList>

// The operator's data, shown by the footer, the About page, the splash and the privacy policy.
// They belong to the deployment, not to the code: each is a settings.json key, and an unset value
// is left out rather than invented ("operator_name" falls back to the product's brand).
//   "operator_name", "operator_website", "operator_support_email",
//   "operator_telecom_licence", "operator_icp_filing"
namespace OperatorInfo {
QString name();
QString website();
QString supportEmail();
QString telecomLicence();
QString icpFiling();

// The operator lines of the shared footer: the web site, the copyright, the telecom licence and
// the ICP filing, each only when its value is set (the copyright always).
QStringList footerLines();
}  // namespace OperatorInfo
