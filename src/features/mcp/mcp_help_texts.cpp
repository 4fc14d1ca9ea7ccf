/*
 * Supplies the texts and links of the API key help dialog, keyed by MCP server name. The three
 * known names have their own three steps and their own notes. Any other name gets generic steps
 * and a contact line that uses the support address when there is one. The URL helpers accept a key
 * page only as http or https with a host. They build a mailto link with a percent-encoded subject,
 * and they check that link before it is opened.
 */
#include "features/mcp/mcp_help_texts.h"

#include "data/config/operator_info.h"

namespace mcphelp {

QString heading(const QString &name) {
    return QStringLiteral("如何申请 %1 API Key").arg(name);
}

QStringList steps(const QString &name) {
    // Names are compared exactly and case-sensitively against the constants, so a differently
    // cased name falls to the generic steps.
    if (name == kEastmoney)
        return {QStringLiteral("① 登录东方财富妙想开放平台，注册账号；"),
                QStringLiteral("② 在控制台「应用管理」中创建新应用，获取 app_key / api_key；"),
                QStringLiteral("③ 将 API Key 填回本页「配置 Key」即可启用。")};
    if (name == kIfind)
        return {
            QStringLiteral(
                "① 打开同花顺 iFinD MCP 官网（见下方链接），右上角用同花顺APP账号/iFinD账号登录，新用户登录后直接开通 "
                "2000 次/月免费试用；"),
            QStringLiteral("② 登录后进入「个人中心 → 密钥」页面，复制您的「MCP 密钥」；"),
            QStringLiteral("③ 回到本页点击「配置 Key」，粘贴密钥保存即可（无需加 Bearer 前缀，系统自动处理）。")};
    if (name == kTdx)
        return {QStringLiteral("① 打开通达信 VIP 商城 AI 积分页（见下方链接），登录您的通达信账号，购买 AI "
                               "积分套餐（一次购买覆盖：MCP/问小达/智能体广场/TdxClaw 共 4 条产品线）；"),
                QStringLiteral("② 购买成功后，进入「个人中心 → API Key 创建」，勾选「MCP 权限」，生成您的密钥；"),
                QStringLiteral("③ 回到本页点击「配置 Key」，直接粘贴生成的密钥保存即可。（系统会自动补全通达信要求的 "
                               "tdx- 前缀，无需手动添加；已带该前缀的密钥也可直接保存，不会重复添加。）")};
    // This covers every other name, including an empty one.
    return {QStringLiteral("① 前往该数据服务的官方开放平台注册并完成实名认证；"),
            QStringLiteral("② 在控制台创建应用或 Token，获取对应的 API Key；"),
            QStringLiteral("③ 回到本页点击「配置 Key」，粘贴 Key 保存即可启用。")};
}

// The heading follows the same three names as steps and notes. The generic branch ends with a
// contact line, so it gets "联系方式".
QString notesHeading(const QString &name) {
    return name == kEastmoney || name == kIfind || name == kTdx ? QStringLiteral("注意事项")
                                                                : QStringLiteral("联系方式");
}

// The known services return fixed notes and ignore `supportEmail`. Only the generic branch uses
// it.
QStringList notes(const QString &name, const QString &supportEmail) {
    if (name == kEastmoney)
        return {QStringLiteral("• Key 以 mx_ 开头，保存前请确认前缀完整、未多复制空格；"),
                QStringLiteral("• 仅支持妙想 MCP 官方版 Key，不支持其它渠道通用 Key；"),
                QStringLiteral("• 若启用后仍无法调用，请检查账户额度是否充足。")};
    if (name == kIfind)
        return {QStringLiteral("• iFinD 提供免费试用（2000次/月），个人版 5000次/月 ¥40，企业版 100万次/月 "
                               "¥5000，可在官网直接订阅；"),
                QStringLiteral("• 调用额度与有效期请在官网「个人中心 → 用量」页面查看；"),
                QStringLiteral("• 密钥过期或更换账号时，请复制新密钥重新保存覆盖旧值即可。")};
    if (name == kTdx)
        return {QStringLiteral(
                    "• 采用 AI 积分统一计费：查询失败不扣积分，仅成功返回结果时按实际结果扣积分（行情/新闻类约 1–2 "
                    "次/工具，选股/对比类约 8–12 次/工具，期货期权深度类约 10–20 次/工具）；"),
                QStringLiteral("• API Key 必须带有「MCP 权限」勾选；若仅有问小达/TdxClaw 权限将无法调用 MCP；"),
                QStringLiteral("• 系统会自动为密钥补全 tdx- "
                               "前缀，请勿手动添加；已带该前缀的密钥会原样使用、不会重复添加，两种写法均可；"),
                QStringLiteral("• 一次购买的 AI 积分可同时用于：MCP / 问小达 / 智能体广场 / TdxClaw 桌面端 4 "
                               "条产品线，不重复扣减；"),
                QStringLiteral("• 余额或剩余次数可在通达信 VIP 商城「个人中心 → 积分用量」页面查看；积分耗尽后 MCP "
                               "调用会返回错误，充值新积分即可恢复，无需更换 API Key。")};
    // With no address, the line only points to customer service and shows no mail text.
    if (supportEmail.isEmpty()) return {QStringLiteral("如仍有疑问，请联系客服。")};
    return {QStringLiteral("如仍有疑问，请发送邮件至 ") + supportEmail + QStringLiteral("。")};
}

QString supportEmail() {
    return OperatorInfo::supportEmail();
}

std::optional<QUrl> openableKeyUrl(const std::optional<QString> &keyUrl) {
    // Surrounding whitespace is trimmed first, so a blank or whitespace-only value counts as
    // absent.
    if (!keyUrl || keyUrl->trimmed().isEmpty()) return std::nullopt;
    // StrictMode makes malformed input fail to parse instead of being repaired.
    const QUrl url(keyUrl->trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QUrl supportMailUrl(const QString &address, const QString &name) {
    // The whole subject, name included, is percent-encoded so spaces and non-ASCII text cannot
    // break the query. The address is used as given.
    const QString subject = QString::fromLatin1(QUrl::toPercentEncoding(name + QStringLiteral(" API Key 申请咨询")));
    return QUrl(QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + subject, QUrl::StrictMode);
}

bool isOpenableMail(const QUrl &url) {
    // For mailto the path is the address. It must contain exactly one '@', so an empty address or
    // one with two '@' is refused.
    return url.isValid() && url.scheme() == QLatin1String("mailto") && url.path().count(QLatin1Char('@')) == 1;
}

}  // namespace mcphelp
