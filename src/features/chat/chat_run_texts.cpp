/*
 * Holds the fixed answer texts, thread titles and the mapping from a failed submission or run to
 * the text and error code a bubble shows. describeSubmitFailure reads both the error's text and,
 * for ApiError, its status, kind and JSON body, trying markers in a fixed order.
 */
#include "features/chat/chat_run_texts.h"

#include "data/network/api_error.h"
#include "utils/logger.h"

#include <QJsonObject>

namespace chat_texts {

QString backgroundHint() {
    return QStringLiteral(
        "任务已提交至后台执行，您可切换其他页面或关闭程序，执行结果将通过消息中心提醒，您可稍后前往查阅。");
}
QString monitoringLost() {
    return QStringLiteral("因网络波动前端已停止监听，任务仍在后台执行，执行结果将通过消息中心提醒，您可稍后前往查阅。");
}
QString runFailed() {
    return QStringLiteral("因网络原因，任务执行失败，点击重试可再次提交。");
}
QString stopped() {
    return QStringLiteral("任务已停止，以上为已生成的部分内容");
}

QString threadTitle(const QString &prompt) {
    // Example: a prompt of 60 UTF-16 units gives cut 50. If index 49 is a high surrogate and index
    // 50 is a low one, cut becomes 49, so the title is 49 units plus three dots and no pair is
    // split.
    if (prompt.size() <= kTitleMaxLength) return prompt;
    qsizetype cut = kTitleMaxLength;
    if (prompt.at(cut - 1).isHighSurrogate() && prompt.at(cut).isLowSurrogate()) --cut;
    return prompt.left(cut) + QStringLiteral("...");
}

namespace {

// The text after the first marker, or `fallback` when nothing follows it.
QString afterMarker(const QString &text, QLatin1StringView marker, const QString &fallback) {
    // Callers check that the marker is present first, so indexOf is never -1 here. An error text
    // ending right at the marker yields the fallback.
    const QString rest = text.mid(text.indexOf(marker) + marker.size());
    return rest.isEmpty() ? fallback : rest;
}

// Only a string "detail" in a JSON object body counts; any other body yields an empty string.
QString responseDetail(const ApiError *api) {
    if (!api || !api->data().isObject()) return {};
    const QJsonValue detail = api->data().toObject().value(QStringLiteral("detail"));
    return detail.isString() ? detail.toString() : QString();
}

}  // namespace

SubmitFailure describeSubmitFailure(const std::exception &error) {
    const QString text = errorText(error);
    // A caller's whole-call limit is no failure of the HTTP client itself: it reads as its own text.
    const ApiError *api = dynamic_cast<const ApiError *>(&error);
    if (api && api->kind() == ErrorKind::timeLimit) api = nullptr;

    // HTTP 402 is the only case with its own code, kCreditInsufficient. Every other branch returns
    // the raw error text as the code. The detail comes from after the marker (9 characters, so "x
    // HTTP_402:low" gives "low"), else from the body, else the fixed text.
    if (text.contains(QLatin1String("HTTP_402:")) || (api && api->status() == 402)) {
        QString detail;
        if (text.contains(QLatin1String("HTTP_402:")))
            detail = text.mid(text.indexOf(QLatin1String("HTTP_402:")) + 9);
        else
            detail = responseDetail(api);
        if (detail.isEmpty()) detail = QStringLiteral("积分余额不足，请充值后使用");
        return {detail, kCreditInsufficient};
    }
    // These text markers are checked before the ApiError kind, so a marked text wins even for a
    // timeout or connection error.
    if (text.contains(QLatin1String("HTTP_403:")))
        return {afterMarker(text, QLatin1String("HTTP_403:"), QStringLiteral("访问被拒绝，请检查登录状态是否已过期")),
                text};
    if (text.contains(QLatin1String("HTTP_404:")))
        return {afterMarker(text, QLatin1String("HTTP_404:"), QStringLiteral("请求的服务端点不存在")), text};
    if (text.contains(QLatin1String("HTTP_429:")))
        return {afterMarker(text, QLatin1String("HTTP_429:"), QStringLiteral("请求过于频繁，请稍后重试")), text};
    if (text.contains(QLatin1String("SERVICE_"))) return {QStringLiteral("服务暂时不可用，请稍后重试"), text};
    // A server-given detail takes precedence over any text chosen by error kind.
    if (api) {
        const QString detail = responseDetail(api);
        if (!detail.isEmpty()) return {detail, text};
        switch (api->kind()) {
            case ErrorKind::connectionTimeout:
                return {QStringLiteral("连接服务器超时，请检查网络连接"), text};
            case ErrorKind::sendTimeout:
                return {QStringLiteral("发送请求超时，请检查网络连接"), text};
            case ErrorKind::receiveTimeout:
                return {QStringLiteral("接收响应超时，请稍后重试"), text};
            case ErrorKind::connectionError:
                return {QStringLiteral("无法连接到服务器，请检查网络连接"), text};
            default:
                // For example, a status of 500 yields the generic failure text with 500 in it. A
                // status of 0 or less means no response, which gets the network text.
                if (api->status() > 0) return {QStringLiteral("请求失败（%1），请稍后重试").arg(api->status()), text};
                return {QStringLiteral("网络异常，请检查连接后重试"), text};
        }
    }
    // An error that is neither marked nor an ApiError shows its own text, which is also its code.
    return {text, text};
}

// The run's own non-empty error wins. Otherwise interrupted and cancelled get their own texts, and
// any other status gets the generic one.
QString runFailureText(const Run &run) {
    if (run.error && !run.error->isEmpty()) return *run.error;
    if (run.status == QLatin1String("interrupted")) return QStringLiteral("任务已中断，点击重试可再次提交。");
    if (run.status == QLatin1String("cancelled")) return QStringLiteral("任务已取消，点击重试可再次提交。");
    return QStringLiteral("任务执行失败，点击重试可再次提交。");
}

}  // namespace chat_texts
