/*
 * Downloads a picture under size and time limits and shows it as a round avatar, falling back to a
 * letter on a disc. fetchPicture gathers the body through readPictureChunk into a shared
 * PictureBody and decodes it once the reply finishes. AvatarView::setPicture starts a load through
 * its Loader and tags it with a generation, so only the latest url's picture is kept.
 */
#include "features/settings/settings_avatar.h"

#include "data/network/dio_client.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/settings_palette.h"
#include "utils/async.h"
#include "utils/coro_guard.h"

#include <QCoro/QCoroSignal>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {
// What has arrived of a picture; shared with the reply's slot, which may outlive the download's
// frame by a turn of the event loop.
struct PictureBody {
    QByteArray bytes;
    bool tooLarge = false;
};

// Takes what the reply holds, up to one byte past the limit; past it, the transfer stops.
void readPictureChunk(QNetworkReply *reply, PictureBody &body, qint64 maxBytes) {
    if (body.tooLarge) return;
    // At most maxBytes + 1 bytes are kept: with the 8 MiB default of 8388608 and 8388600 already
    // stored, the read takes up to 9 more, and a ninth byte makes the size 8388609, marking the
    // body too large.
    body.bytes += reply->read(maxBytes + 1 - body.bytes.size());
    if (body.bytes.size() > maxBytes) {
        body.tooLarge = true;
        reply->abort();
    }
}

}  // namespace

QCoro::Task<QImage> fetchPicture(QString url, PictureLimits limits) {
    const QUrl address = DioClient::instance().resolve(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) co_return QImage();
    QNetworkRequest request(address);
    request.setTransferTimeout(limits.idleMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The deleter schedules the reply's deletion however the coroutine ends, early returns
    // included.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(DioClient::instance().nam().get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    auto body = std::make_shared<PictureBody>();
    QNetworkReply *raw = reply.get();
    const qint64 maxBytes = limits.maxBytes;
    QObject::connect(raw, &QNetworkReply::readyRead, raw,
                     [raw, body, maxBytes] { readPictureChunk(raw, *body, maxBytes); });
    if (limits.wholeMs > 0) {
        auto *whole = new QTimer(raw);
        whole->setSingleShot(true);
        // The timer is a child of the reply, so it dies with it; on timeout it aborts the reply,
        // which then finishes with an error and yields a null image.
        QObject::connect(whole, &QTimer::timeout, raw, &QNetworkReply::abort);
        whole->start(limits.wholeMs);
    }
    // The finished signal is awaited only if it has not already fired; the read after it collects
    // bytes that arrived without a readyRead.
    if (!reply->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);
    readPictureChunk(raw, *body, maxBytes);
    if (body->tooLarge || reply->error() != QNetworkReply::NoError) co_return QImage();
    QImage image;
    image.loadFromData(body->bytes);
    co_return image;
}

AvatarView::AvatarView(Loader loader, QWidget *parent) : QWidget(parent), loader_(std::move(loader)) {
    setObjectName(QStringLiteral("SettingsAvatar"));
    // Without an injected loader the view fetches with the default limits.
    if (!loader_) loader_ = [](QString url) { return fetchPicture(std::move(url)); };
    setFixedSize(kSize, kSize);
}

void AvatarView::setPicture(const QString &url, const QString &letter) {
    letter_ = letter;
    // Setting the same url again only updates the letter; a new url clears the old picture and
    // bumps the generation, and an empty url starts no load.
    if (url != url_) {
        url_ = url;
        picture_ = QImage();
        const int generation = ++generation_;
        if (!url.isEmpty()) detach(load(url, generation));
    }
    update();
}

QCoro::Task<> AvatarView::load(QString url, int generation) {
    // The condition holds only while no later url has been set: url a gets generation 1, then url
    // b makes generation_ 2, and the load for a fails 1 == 2.
    CoroGuard guard(this, [this, generation] { return generation == generation_; });
    Loader loader = loader_;
    const QImage image = co_await guard(loader(url));
    picture_ = image;
    update();
}

void AvatarView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath circle;
    circle.addEllipse(box);
    if (!picture_.isNull()) {
        p.setClipPath(circle);
        const QImage scaled =
            picture_.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        QRectF source(0, 0, scaled.width(), scaled.height());
        const qreal side = qMin(source.width(), source.height());
        // Centre-crops the scaled image to a square: a 200x100 picture on the 72-pixel view at
        // ratio 2 scales to 288x144, giving side 144, source x 72, y 0.
        source = QRectF((source.width() - side) / 2, (source.height() - side) / 2, side, side);
        p.drawImage(box, scaled, source);
        return;
    }
    const auto style = SettingsPalette::AvatarStyle::of(AppTheme::brightnessOf(this));
    p.setPen(Qt::NoPen);
    p.fillPath(circle, style.disc);
    p.setFont(AppFonts::ui(style.initialSize, style.initialWeight));
    p.setPen(style.initial);
    p.drawText(rect(), Qt::AlignCenter, letter_);
}
