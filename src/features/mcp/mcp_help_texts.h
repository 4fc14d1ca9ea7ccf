#pragma once

// The texts of the MCP key-help dialog, by server name, and the addresses it opens: the key URL
// (only http or https) and the support mail (a mailto: link with the subject filled in).

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace mcphelp {

inline const QString kEastmoney = QStringLiteral("eastmoney-miaoxiang");
inline const QString kIfind = QStringLiteral("ths-ifind");
inline const QString kTdx = QStringLiteral("tdx-official");

// "如何申请 <name> API Key".
QString heading(const QString &name);
// The three steps for the server.
QStringList steps(const QString &name);
// "注意事项" for the three named services, "联系方式" for any other.
QString notesHeading(const QString &name);
// Without a support address the contact line only points to the customer service.
QStringList notes(const QString &name, const QString &supportEmail);

// The support address: the operator's (a deployment setting); empty when none is set.
QString supportEmail();

// The key URL as a link that may be opened: present, parsed, and http or https with a host.
std::optional<QUrl> openableKeyUrl(const std::optional<QString> &keyUrl);
// mailto:<address>?subject=<"<name> API Key 申请咨询" as a URI component>.
QUrl supportMailUrl(const QString &address, const QString &name);
// A mailto: URL that may be opened (a mailto: address with no more than one "@").
bool isOpenableMail(const QUrl &url);

}  // namespace mcphelp
