// The coupon views go while their request is on its way (a closed dialog, a left page): the late
// answer resumes the request's own frame and the client's, which must not read a freed client
// object. The client here reads one of its members after its answer; the sanitizer build reports
// such a read of a freed one.
#include "account_center_rig.h"
#include "features/credit/pages/coupon_list_section.h"
#include "features/credit/pages/redeem_coupon_dialog.h"
#include "test_env.h"
#include "test_main.h"

#include <QPointer>
#include <QtTest>
#include <functional>

using standin::Reply;

namespace {

const QString kMyCoupons = QStringLiteral("/api/coupon/my");

// A view and the load it starts again, for the test to hold.
struct Started {
    QWidget *view = nullptr;
    std::function<QCoro::Task<>()> load;
};
using StartView = std::function<Started()>;

// The coupon service, as a client that counts its answers: it reads a member of its own once the
// answer is in.
class CountingCouponApi : public CouponApi {
public:
    QCoro::Task<QList<MyCoupon>> listMyCoupons() override {
        QList<MyCoupon> coupons = co_await CouponApi::listMyCoupons();
        ++answers_;
        co_return coupons;
    }

private:
    int answers_ = 0;
};

}  // namespace

Q_DECLARE_METATYPE(StartView)

class TestCouponViewsGone : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { centerrig::signIn(); }
    void cleanup() { centerrig::signIn(false); }

    void viewGoesWhileItsLoadAwaits_data() {
        QTest::addColumn<StartView>("start");
        QTest::newRow("redeem form") << StartView([] {
            auto *dialog = new RedeemCouponDialog(
                RedeemCouponOptions{.creditRate = 10, .api = std::make_shared<CountingCouponApi>()});
            return Started{dialog, [dialog] { return dialog->loadUsableCoupons(); }};
        });
        QTest::newRow("coupon list") << StartView([] {
            auto *section = new CouponListSection(nullptr, std::make_shared<CountingCouponApi>());
            return Started{section, [section] { return section->loadCoupons(); }};
        });
    }
    void viewGoesWhileItsLoadAwaits() {
        QFETCH(StartView, start);
        testenv::TestEnv env;
        env.server().script("GET", kMyCoupons, Reply::envelope(QJsonArray()).heldBack());
        const Started started = start();
        QPointer<QWidget> view(started.view);
        // The view's own load from its construction, and one more held here.
        QCoro::Task<> held = started.load();
        QTRY_COMPARE(env.server().heldReplies(), 2);
        delete view.data();
        QVERIFY(!view);
        QCOMPARE(env.server().releaseHeld(), 2);
        QTRY_VERIFY(held.isReady());
        QVERIFY(testenv::drainPosted());
    }
};

MIREL_TEST_MAIN(TestCouponViewsGone)
#include "tst_coupon_views_gone.moc"
