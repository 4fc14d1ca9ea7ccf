// The plain rules of the credit screens: the recharge checks and amounts, the order time format,
// pay states, the cashier file name, the presets setting, the date picking, the coupon selection
// and preview, and the records' page count.
#include "data/models/credit_models.h"
#include "features/credit/coupon_rules.h"
#include "features/credit/credits_notifier.h"
#include "features/credit/date_range.h"
#include "features/credit/recharge_rules.h"
#include "test_main.h"
#include "utils/clock.h"

#include <QtTest>

using namespace RechargeRules;

// These types become QTest data columns, which needs them registered as metatypes.
Q_DECLARE_METATYPE(DateDraft)
Q_DECLARE_METATYPE(std::optional<QDate>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// The defaults make a usable coupon: status 1, no expiry and a face value of 50.
MyCoupon coupon(const QString &code, int status = 1, std::optional<QDateTime> expire = std::nullopt, double face = 50) {
    MyCoupon c;
    c.couponCode = code;
    c.status = status;
    c.expireAt = expire;
    c.faceValue = face;
    return c;
}
// The fixed now that init installs, so expiry checks and picker bounds do not move with the real
// clock.
const QDateTime kNow = QDateTime(QDate(2026, 3, 5), QTime(12, 0));
}  // namespace

class TestCreditRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // The override returns kNow in milliseconds; cleanup passes an empty function to drop it.
        Clock::setNowForTests([] { return kNow.toMSecsSinceEpoch(); });
    }
    void cleanup() { Clock::setNowForTests({}); }

    // The checks before an order, in their order; the first that fails is the toast.
    void validation_data() {
        // custom picks the typed text over the preset. An empty toast means every check passes,
        // and credits is the amount times the rate.
        QTest::addColumn<bool>("custom");
        QTest::addColumn<double>("preset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<double>("credits");
        // Zero, empty and unparseable text all end as amount 0 with the same toast.
        QTest::newRow("custom 0") << true << 100.0 << "0" << 10.0 << "请输入有效金额" << 0.0;
        QTest::newRow("custom empty") << true << 100.0 << "" << 10.0 << "请输入有效金额" << 0.0;
        QTest::newRow("custom not a number") << true << 100.0 << "1e" << 10.0 << "请输入有效金额" << 0.0;
        // The text is trimmed before parsing: 9999 × 10 = 99990.
        QTest::newRow("custom 9999") << true << 100.0 << " 9999 " << 10.0 << "" << 99990.0;
        // The limit is inclusive: 100000 passes and gives 1000000. In the next row, 200000 fails,
        // yet creditAmount still returns 2000000, because it does no checking.
        QTest::newRow("preset 100000 passes") << false << 100000.0 << "" << 10.0 << "" << 1000000.0;
        QTest::newRow("preset 200000") << false << 200000.0 << "" << 10.0 << "单笔充值金额不能超过 100,000 元"
                                       << 2000000.0;
        // A rate of 0 means the rate is not loaded; the credits then come out as 0.
        QTest::newRow("no rate") << false << 100.0 << "" << 0.0 << "汇率未加载，请稍后重试" << 0.0;
        // An empty custom amount with no rate reports the amount, so the amount check runs before
        // the rate check.
        QTest::newRow("amount checked before the rate") << true << 100.0 << "" << 0.0 << "请输入有效金额" << 0.0;
        // In preset mode the typed 7 is ignored: 50 × 10 = 500.
        QTest::newRow("preset ignores custom text") << false << 50.0 << "7" << 10.0 << "" << 500.0;
    }
    void validation() {
        QFETCH(bool, custom);
        QFETCH(double, preset);
        QFETCH(QString, text);
        QFETCH(double, rate);
        QFETCH(QString, toast);
        QFETCH(double, credits);
        // finalAmount chooses between the preset and the parsed text; validate returns the first
        // failing toast, or nothing when all checks pass.
        const double amount = finalAmount(preset, custom, text);
        QCOMPARE(validate(amount, rate).value_or(QString()), toast);
        QCOMPARE(creditAmount(amount, rate), credits);
    }

    void formatOrderTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Empty text shows a dash.
        QTest::newRow("empty") << ""
                               << "-";
        QTest::newRow("space form") << "2026-03-05 09:07:03"
                                    << "2026-03-05 09:07:03";
        QTest::newRow("T form") << "2026-03-05T09:07:03"
                                << "2026-03-05 09:07:03";
        // Fractions of a second are dropped and the T becomes a space.
        QTest::newRow("fraction") << "2026-03-05T09:07:03.123456"
                                  << "2026-03-05 09:07:03";
        // A Z or an offset is not converted; the clock time is shown as written.
        QTest::newRow("UTC stays as stated") << "2026-03-05T23:59:59Z"
                                             << "2026-03-05 23:59:59";
        QTest::newRow("offset stays as stated") << "2026-03-05T08:00:00+08:00"
                                                << "2026-03-05 08:00:00";
        // Missing seconds become 00, and a date alone becomes midnight.
        QTest::newRow("no seconds") << "2026-03-05 09:07"
                                    << "2026-03-05 09:07:00";
        QTest::newRow("date only") << "2026-03-05"
                                   << "2026-03-05 00:00:00";
        // Text that does not parse, including a day the calendar lacks, is returned unchanged.
        QTest::newRow("not a date") << "昨天"
                                    << "昨天";
        QTest::newRow("impossible day") << "2026-02-30 10:00:00"
                                        << "2026-02-30 10:00:00";
    }
    void formatOrderTime() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(RechargeRules::formatOrderTime(text), shown);
    }

    // What every order screen shows of an order: one label and one value per field, the paid
    // time only once paid.
    void orderLines_data() {
        QTest::addColumn<QString>("payMethod");
        // An empty paidAt leaves the order without a paid time.
        QTest::addColumn<QString>("paidAt");  // empty: none
        QTest::addColumn<QStringList>("lines");
        // Amounts are shown to two decimals, so a credit amount of 1000.5 reads 1000.50.
        const QStringList common = {"订单号=R20260317001", "支付金额=100.00 元", "到账积分=1000.50 积分"};
        QTest::newRow("WeChat, waiting") << "wechat" << QString()
                                         << (common + QStringList{"支付方式=微信支付", "创建时间=2026-03-17 09:05:00"});
        QTest::newRow("Alipay, paid") << "alipay"
                                      << "2026-03-17T09:06:30+08:00"
                                      << (common + QStringList{"支付方式=支付宝", "创建时间=2026-03-17 09:05:00",
                                                               "支付时间=2026-03-17 09:06:30"});
    }
    void orderLines() {
        QFETCH(QString, payMethod);
        QFETCH(QString, paidAt);
        QFETCH(QStringList, lines);
        RechargeOrder order;
        order.orderNo = QStringLiteral("R20260317001");
        order.payAmount = 100;
        order.creditAmount = 1000.5;
        order.payMethod = payMethod;
        order.createdAt = QStringLiteral("2026-03-17T09:05:00");
        if (!paidAt.isEmpty()) order.paidAt = paidAt;
        using RechargeRules::OrderField;
        QStringList shown;
        for (const RechargeRules::OrderLine &line :
             RechargeRules::orderLines(order, {OrderField::orderNo, OrderField::payAmount, OrderField::creditAmount,
                                               OrderField::payMethod, OrderField::createdAt, OrderField::paidAt}))
            shown << line.label + u'=' + line.value;
        QCOMPARE(shown, lines);
        // orderLine returns nothing for the paid time of an unpaid order, and orderLines then
        // leaves that line out.
        QCOMPARE(RechargeRules::orderLine(order, OrderField::paidAt).has_value(), !paidAt.isEmpty());
    }

    void payStates_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QString>("colour");
        // Only 0 and 1 have colours of their own; every other status takes the fallback passed in.
        // Polling ends on 1, 2 and 4, but not on 0, 3 or an unknown status such as 9.
        QTest::newRow("0") << 0 << "待支付" << false << "#f59e0b";
        QTest::newRow("1") << 1 << "已支付" << true << "#22c55e";
        QTest::newRow("2") << 2 << "已取消" << true << "#123456";
        QTest::newRow("3") << 3 << "已退款" << false << "#123456";
        QTest::newRow("4") << 4 << "超时关闭" << true << "#123456";
        QTest::newRow("9") << 9 << "未知" << false << "#123456";
    }
    void payStates() {
        QFETCH(int, status);
        QFETCH(QString, label);
        QFETCH(bool, ends);
        QFETCH(QString, colour);
        QCOMPARE(payStatusLabel(status), label);
        QCOMPARE(endsPolling(status), ends);
        QCOMPARE(payStatusColour(status, QColor(0x123456)).name(), colour);
    }

    void paymentData_data() {
        QTest::addColumn<std::optional<QString>>("prepaid");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("pending");
        // No data or empty data is neither usable nor pending. The placeholder counts as pending
        // but not usable, and any other text, such as a page, is usable.
        QTest::newRow("none") << std::optional<QString>() << false << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << false << false;
        QTest::newRow("placeholder") << std::optional<QString>(QStringLiteral("PAY_PENDING_RC1")) << false << true;
        QTest::newRow("page") << std::optional<QString>(QStringLiteral("<form>")) << true << false;
    }
    void paymentData() {
        QFETCH(std::optional<QString>, prepaid);
        QFETCH(bool, usable);
        QFETCH(bool, pending);
        QCOMPARE(hasUsablePayment(prepaid), usable);
        QCOMPARE(isPayPending(prepaid), pending);
    }

    // The order number names a file: nothing of it may leave the folder or hide an extension.
    void cashierFileName_data() {
        // The file name is a fixed prefix, the cleaned order number and .html.
        QTest::addColumn<QString>("orderNo");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "RC20260305100000_0001"
                               << "alipay_pay_RC20260305100000_0001.html";
        // Slashes, backslashes, dots and colons are removed, so no part of the name can leave the
        // folder or add an extension.
        QTest::newRow("separators and dots") << "../../etc/x.sh"
                                             << "alipay_pay_etcxsh.html";
        QTest::newRow("windows path") << "C:\\Temp\\a"
                                      << "alipay_pay_CTempa.html";
        // When nothing is left after cleaning, a fixed fallback word takes the number's place.
        QTest::newRow("nothing left") << "../"
                                      << "alipay_pay_order.html";
        // Non-Latin characters are dropped while the hyphen stays.
        QTest::newRow("non-latin") << "订单-7"
                                   << "alipay_pay_-7.html";
    }
    void cashierFileName() {
        QFETCH(QString, orderNo);
        QFETCH(QString, file);
        QCOMPARE(RechargeRules::cashierFileName(orderNo), file);
    }

    void presetsSetting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<double>>("presets");
        // Only a JSON array of numbers parses. Text items, non-JSON and objects all come out empty
        // here, through value_or.
        QTest::newRow("numbers") << "[30,300.5]" << QList<double>{30, 300.5};
        QTest::newRow("empty list") << "[]" << QList<double>();
        QTest::newRow("texts") << "[\"30\"]" << QList<double>();
        QTest::newRow("not JSON") << "30,300" << QList<double>();
        QTest::newRow("object") << "{\"a\":1}" << QList<double>();
    }
    void presetsSetting() {
        QFETCH(QString, text);
        QFETCH(QList<double>, presets);
        QCOMPARE(parsePresets(text).value_or(QList<double>()), presets);
        // Any non-empty list survives a round trip through presetsText and parsePresets.
        if (!presets.isEmpty()) QCOMPARE(parsePresets(presetsText(presets)).value(), presets);
    }

    // Picking a day for one side of the range; the other side keeps its day, a reversed range is
    // swapped.
    void datePicking_data() {
        // The draft holds the two optional sides. complete() yields a range only when both sides
        // are set.
        QTest::addColumn<DateDraft>("draft");
        QTest::addColumn<bool>("forStart");
        QTest::addColumn<QDate>("picked");
        QTest::addColumn<DateDraft>("next");
        QTest::addColumn<bool>("complete");
        const QDate m1(2026, 3, 1), m31(2026, 3, 31), a15(2026, 4, 15), f10(2026, 2, 10);
        // Picking a15 as the start of {m1, m31} puts the start past the end, so the old end
        // becomes the start: {m31, a15}.
        QTest::newRow("start after the end swaps") << DateDraft{m1, m31} << true << a15 << DateDraft{m31, a15} << true;
        QTest::newRow("start inside") << DateDraft{m1, m31} << true << a15.addDays(-30)
                                      << DateDraft{a15.addDays(-30), m31} << true;
        // An end before the start swaps the same way: picking f10 as the end gives {f10, m1}.
        QTest::newRow("end before the start swaps") << DateDraft{m1, m31} << false << f10 << DateDraft{f10, m1} << true;
        QTest::newRow("end later") << DateDraft{m1, m31} << false << a15 << DateDraft{m1, a15} << true;
        // With one side set, the draft is not complete and the other side stays empty.
        QTest::newRow("first side only") << DateDraft{} << true << m1 << DateDraft{m1, std::nullopt} << false;
        QTest::newRow("end alone") << DateDraft{} << false << m31 << DateDraft{std::nullopt, m31} << false;
        // The second side completes the range and is swapped too when it lies before the first.
        QTest::newRow("second side completes")
            << DateDraft{m31, std::nullopt} << false << m1 << DateDraft{m1, m31} << true;
        // Start and end may fall on the same day.
        QTest::newRow("same day") << DateDraft{m1, m31} << false << m1 << DateDraft{m1, m1} << true;
    }
    void datePicking() {
        QFETCH(DateDraft, draft);
        QFETCH(bool, forStart);
        QFETCH(QDate, picked);
        QFETCH(DateDraft, next);
        QFETCH(bool, complete);
        const DateDraft got = DateRules::applyPick(draft, forStart, picked);
        QCOMPARE(got, next);
        QCOMPARE(got.complete().has_value(), complete);
        // Every complete range comes out ordered, start not after end.
        if (complete) QVERIFY(got.complete()->start <= got.complete()->end);
    }

    // The picker never offers a day after today or before January 1 three years back.
    void pickerBounds_data() {
        // side is the day already set on the side being edited; initial is the day the calendar
        // opens on.
        QTest::addColumn<std::optional<QDate>>("side");
        QTest::addColumn<QDate>("initial");
        const QDate today(2026, 3, 5);
        QTest::newRow("no range: today") << std::optional<QDate>() << today;
        QTest::newRow("the side's day") << std::optional<QDate>(QDate(2025, 6, 1)) << QDate(2025, 6, 1);
        // A side before the first allowed day opens on that first day, and one after today opens
        // on today.
        QTest::newRow("too early") << std::optional<QDate>(QDate(2020, 1, 1)) << QDate(2023, 1, 1);
        QTest::newRow("too late") << std::optional<QDate>(QDate(2027, 1, 1)) << today;
    }
    void pickerBounds() {
        QFETCH(std::optional<QDate>, side);
        QFETCH(QDate, initial);
        const auto b = DateRules::pickerBounds(QDate(2026, 3, 5), side);
        // The first allowed day is January 1 of the year three years before today's; the last is
        // today itself.
        QCOMPARE(b.first, QDate(2023, 1, 1));
        QCOMPARE(b.last, QDate(2026, 3, 5));
        QCOMPARE(b.initial, initial);
        QCOMPARE(DateRules::fmt(QDate(2026, 3, 5)), QStringLiteral("2026-03-05"));
        // A missing day shows as placeholder text instead of a date.
        QCOMPARE(DateRules::fmt(std::nullopt), QStringLiteral("请选择"));
    }

    void couponSelection_data() {
        QTest::addColumn<QStringList>("usable");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("chosen");
        // The selection is kept while it is still usable. Otherwise the first usable coupon is
        // chosen, or nothing when none is usable.
        QTest::newRow("still usable") << QStringList{"A", "B"} << "B"
                                      << "B";
        QTest::newRow("no longer usable: the first") << QStringList{"A", "B"} << "Z"
                                                     << "A";
        QTest::newRow("none selected: the first") << QStringList{"A", "B"} << ""
                                                  << "A";
        QTest::newRow("nothing usable") << QStringList{} << "A"
                                        << "";
        QTest::newRow("nothing at all") << QStringList{} << ""
                                        << "";
    }
    void couponSelection() {
        QFETCH(QStringList, usable);
        QFETCH(QString, selected);
        QFETCH(QString, chosen);
        QList<MyCoupon> list;
        for (const QString &code : usable) list << coupon(code);
        const auto sel = selected.isEmpty() ? std::nullopt : std::optional<QString>(selected);
        QCOMPARE(CouponRules::fallbackSelection(list, sel).value_or(QString()), chosen);
        // previewCoupon points into the list, or is null, and always agrees with
        // fallbackSelection.
        const MyCoupon *preview = CouponRules::previewCoupon(list, sel);
        QCOMPARE(preview ? preview->couponCode : QString(), chosen);
    }

    // Usable coupons: status 1 and not expired; the expired one keeps status 1 but is not offered.
    void usableCoupons() {
        // A has no expiry and D expires after now, so both are usable. B expired before now and C
        // has status 2.
        const QList<MyCoupon> all{coupon("A"), coupon("B", 1, kNow.addDays(-1)), coupon("C", 2),
                                  coupon("D", 1, kNow.addDays(1))};
        QList<QString> codes;
        for (const MyCoupon &c : CouponRules::usableOf(all)) codes << c.couponCode;
        QCOMPARE(codes, (QList<QString>{"A", "D"}));
        // inTab filters by status alone, so expired B still counts in tab 1: A, B and D. No tab
        // gives all four coupons.
        QCOMPARE(CouponRules::inTab(all, 1).size(), 3);
        QCOMPARE(CouponRules::inTab(all, std::nullopt).size(), 4);
        QCOMPARE(all[1].statusLabel(), QStringLiteral("已过期"));
        // An expired coupon takes the first colour passed in. A usable coupon gets a fixed colour
        // whatever is passed.
        QCOMPARE(CouponRules::statusColour(all[1], QColor(0x111111), QColor(0x222222)), QColor(0x111111));
        QCOMPARE(CouponRules::statusColour(all[0], QColor(0x111111), QColor(0x222222)), QColor(0x2563EB));
    }

    // No amount is shown before the rate is known: never a guessed rate before a redemption.
    void redeemPreview_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("face");
        QTest::addColumn<QString>("credits");
        QTest::addColumn<QString>("note");
        // The credits are face × rate to two decimals: 50 × 10 = 500.00 and 8 × 12.5 = 100.00.
        QTest::newRow("rate 10, ¥50") << 10.0 << 50.0 << "500.00"
                                      << "核销后将立即到账，不可撤销。券面值 ¥50.00 = 500.00 积分";
        QTest::newRow("rate 12.5, ¥8") << 12.5 << 8.0 << "100.00"
                                       << "核销后将立即到账，不可撤销。券面值 ¥8.00 = 100.00 积分";
        // A rate of zero or below gives no value, and both texts show a dash instead of a guessed
        // amount.
        QTest::newRow("no rate") << 0.0 << 50.0 << "-"
                                 << "核销后将立即到账，不可撤销。券面值 ¥50.00 = - 积分";
        QTest::newRow("negative rate") << -1.0 << 50.0 << "-"
                                       << "核销后将立即到账，不可撤销。券面值 ¥50.00 = - 积分";
    }
    void redeemPreview() {
        QFETCH(double, rate);
        QFETCH(double, face);
        QFETCH(QString, credits);
        QFETCH(QString, note);
        const auto c = CouponRules::previewCredits(rate, face);
        QCOMPARE(CouponRules::creditsText(c), credits);
        QCOMPARE(CouponRules::noteText(face, c), note);
    }

    void couponTimes() {
        QCOMPARE(CouponRules::fmtTime(std::nullopt), QStringLiteral("-"));
        // Seconds are cut rather than rounded: 59 seconds do not advance the minute.
        QCOMPARE(CouponRules::fmtTime(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 59))),
                 QStringLiteral("2026-03-05 09:07"));
        const QDateTime utc = QDateTime::fromString(QStringLiteral("2026-03-05T23:30:00Z"), Qt::ISODate);
        // A UTC time is printed in its own clock time, not converted to local time.
        QCOMPARE(CouponRules::fmtTime(utc), QStringLiteral("2026-03-05 23:30"));
        QCOMPARE(CouponRules::fmtDay(utc), QStringLiteral("2026-03-05"));
    }

    void totalPages_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("pages");
        // Pages of ten, at least one: 0 and 1 give 1, 11 gives 2, and 25 gives 3.
        QTest::newRow("0") << qint64(0) << 1;
        QTest::newRow("1") << qint64(1) << 1;
        QTest::newRow("10") << qint64(10) << 1;
        QTest::newRow("11") << qint64(11) << 2;
        QTest::newRow("25") << qint64(25) << 3;
        // 200000 would need 20000 pages but is capped at 9999; a negative total gives 1.
        QTest::newRow("200000") << qint64(200000) << 9999;
        QTest::newRow("negative") << qint64(-5) << 1;
    }
    void totalPages() {
        QFETCH(qint64, total);
        QFETCH(int, pages);
        QCOMPARE(CreditsState::totalPagesFor(total), pages);
    }

    void filterCopy() {
        const CreditsFilter f{2, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31")};
        // The arguments are type, start and end, then three flags. An empty optional keeps the old
        // value, so with no arguments the filter is unchanged.
        QCOMPARE(f.copyWith(), f);
        QCOMPARE(f.copyWith(1).type, std::optional<int>(1));
        // Only a clear flag can blank a field: the fourth argument clears the type.
        QCOMPARE(f.copyWith({}, {}, {}, true).type, std::nullopt);
        // The last two flags clear start and end while the type of 2 is kept.
        const CreditsFilter cleared = f.copyWith({}, {}, {}, false, true, true);
        QCOMPARE(cleared.start, std::nullopt);
        QCOMPARE(cleared.end, std::nullopt);
        QCOMPARE(cleared.type, std::optional<int>(2));
        QCOMPARE(f.copyWith({}, QStringLiteral("2024-01-01")).start, std::optional<QString>("2024-01-01"));
    }
};

MIREL_TEST_MAIN(TestCreditRules)
#include "tst_credit_rules.moc"
