#pragma once

// The rules of the coupon list and of the redeem form: the status tabs, which coupon a form
// selects, the credits a redemption previews, the texts of times and load errors.

#include "data/models/coupon_models.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

namespace CouponRules {

struct StatusTab {
    std::optional<int> status;  // none: every coupon
    QString label;
};
// "全部", "未使用", "已核销", "已过期", "已作废".
const QList<StatusTab> &statusTabs();
QList<MyCoupon> inTab(const QList<MyCoupon> &coupons, const std::optional<int> &status);

QList<MyCoupon> usableOf(const QList<MyCoupon> &coupons);
// The code a form selects after loading its usable coupons: the selected one while it is still
// usable, else the first usable coupon's, else none.
std::optional<QString> fallbackSelection(const QList<MyCoupon> &usable, const std::optional<QString> &selected);
// The coupon the preview is for: the selected one, else the first usable one; null when none.
const MyCoupon *previewCoupon(const QList<MyCoupon> &usable, const std::optional<QString> &selected);

// Credits a coupon gives at `rate`; none while no rate is known, so no amount is ever shown from a
// guessed rate before an irreversible redemption.
std::optional<double> previewCredits(double rate, double faceValue);
// "500.00", or "-" while the rate is unknown.
QString creditsText(const std::optional<double> &credits);
// "核销后将立即到账，不可撤销。券面值 ¥50.00 = 500.00 积分".
QString noteText(double faceValue, const std::optional<double> &credits);

// "yyyy-MM-dd HH:mm" in the time's own zone, "-" for none.
QString fmtTime(const std::optional<QDateTime> &time);
// "yyyy-MM-dd", for "有效期至".
QString fmtDay(const QDateTime &time);

// The colour of a coupon's status badge.
QColor statusColour(const MyCoupon &coupon, const QColor &tertiary, const QColor &quaternary);

inline const QString kWechatBindingText = QStringLiteral("请先绑定微信账号后再使用优惠券功能");
inline const QString kWechatHint = QStringLiteral("优惠券功能需要绑定微信账号后使用");
// The WeChat-binding text for a refusal with code 4301, else "加载失败：" and the error's text form.
QString loadErrorText(const std::exception &error);
bool isWechatBindingError(const std::exception &error);
// An error's text form as its own type writes it.
QString errorTextForm(const std::exception &error);

}  // namespace CouponRules
