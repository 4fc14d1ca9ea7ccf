/*
 * Stateless helpers for the coupon screens. statusTabs and inTab filter the list by status.
 * usableOf, fallbackSelection and previewCoupon pick the coupon a redeem form works on.
 * previewCredits, creditsText and noteText turn a rate into the preview text, and the error
 * helpers map load failures to the text shown. Only the static tab list is kept between calls.
 */
#include "features/credit/coupon_rules.h"

#include "data/api/coupon_api.h"
#include "data/network/api_error.h"
#include "design/tokens/credit_palette.h"
#include "features/credit/recharge_rules.h"
#include "utils/logger.h"

namespace CouponRules {

const QList<StatusTab> &statusTabs() {
    static const QList<StatusTab> tabs{{std::nullopt, QStringLiteral("全部")},
                                       {1, QStringLiteral("未使用")},
                                       {2, QStringLiteral("已核销")},
                                       {3, QStringLiteral("已过期")},
                                       {4, QStringLiteral("已作废")}};
    return tabs;
}

QList<MyCoupon> inTab(const QList<MyCoupon> &coupons, const std::optional<int> &status) {
    // No status is the "全部" tab and returns the list unchanged.
    if (!status) return coupons;
    QList<MyCoupon> out;
    for (const MyCoupon &c : coupons) {
        if (c.status == *status) out << c;
    }
    return out;
}

QList<MyCoupon> usableOf(const QList<MyCoupon> &coupons) {
    QList<MyCoupon> out;
    for (const MyCoupon &c : coupons) {
        if (c.isUsable()) out << c;
    }
    return out;
}

std::optional<QString> fallbackSelection(const QList<MyCoupon> &usable, const std::optional<QString> &selected) {
    if (selected) {
        for (const MyCoupon &c : usable) {
            // The current selection survives only while its code is still among the usable
            // coupons; e.g. selected "A" with usable [B, C] falls back to "B".
            if (c.couponCode == *selected) return selected;
        }
    }
    if (usable.isEmpty()) return std::nullopt;
    return usable.first().couponCode;
}

const MyCoupon *previewCoupon(const QList<MyCoupon> &usable, const std::optional<QString> &selected) {
    if (usable.isEmpty()) return nullptr;
    if (selected) {
        for (const MyCoupon &c : usable) {
            // The returned pointer points into `usable`, so it is valid only while that list lives
            // and is not changed.
            if (c.couponCode == *selected) return &c;
        }
    }
    return &usable.first();
}

std::optional<double> previewCredits(double rate, double faceValue) {
    // Written as !(rate > 0) so zero, negative and NaN rates all give none; e.g. rate 10 with face
    // value 50 previews 500.
    if (!(rate > 0)) return std::nullopt;
    return rate * faceValue;
}

QString creditsText(const std::optional<double> &credits) {
    return credits ? RechargeRules::money(*credits) : QStringLiteral("-");
}

QString noteText(double faceValue, const std::optional<double> &credits) {
    return QStringLiteral("核销后将立即到账，不可撤销。券面值 ¥%1 = %2 积分")
        .arg(RechargeRules::money(faceValue), creditsText(credits));
}

QString fmtTime(const std::optional<QDateTime> &time) {
    // An invalid time also prints "-", the same as no time.
    if (!time || !time->isValid()) return QStringLiteral("-");
    return time->toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString fmtDay(const QDateTime &time) {
    return time.toString(QStringLiteral("yyyy-MM-dd"));
}

QColor statusColour(const MyCoupon &coupon, const QColor &tertiary, const QColor &quaternary) {
    // A usable coupon takes the brand colour whatever its status; the cases below follow the tab
    // labels: 3 is 已过期, 2 is 已核销, 4 is 已作废.
    if (coupon.isUsable()) return CreditPalette::brand();
    switch (coupon.status) {
        case 3:
            return CreditPalette::warning();
        case 2:
            return CreditPalette::success();
        case 4:
            return quaternary;
        default:
            return tertiary;
    }
}

bool isWechatBindingError(const std::exception &error) {
    const auto *refusal = dynamic_cast<const CouponApiException *>(&error);
    // Only a CouponApiException with code 4301 counts; any other error type gives false.
    return refusal && refusal->code() == 4301;
}

QString errorTextForm(const std::exception &error) {
    // The coupon refusal is tried first so its own text form wins; an error of neither type falls
    // back to errorText.
    if (const auto *refusal = dynamic_cast<const CouponApiException *>(&error)) return refusal->toString();
    if (const auto *api = dynamic_cast<const ApiError *>(&error)) return api->toString();
    return errorText(error);
}

QString loadErrorText(const std::exception &error) {
    if (isWechatBindingError(error)) return kWechatBindingText;
    return QStringLiteral("加载失败：") + errorTextForm(error);
}

}  // namespace CouponRules
