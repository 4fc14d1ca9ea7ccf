/*
 * A round avatar that shows a picture loaded from a URL, or a letter on a coloured disc while
 * there is no picture. setPicture starts an asynchronous load tagged with a generation number.
 * load drops the result if the view is gone or a newer URL was set in the meantime. fetchPicture
 * is the default loader: it resolves the URL through the shared client, accepts only http and
 * https, and limits both the wait and the bytes read.
 */
#include "features/home/pages/settings_avatar.h"

#include "data/network/dio_client.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/settings_palette.h"
#include "utils/async.h"

#include <QCoro/QCoroSignal>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <memory>

namespace {
// A 10-second transfer timeout, and at most 8 × 1024 × 1024 = 8,388,608 bytes are read.
constexpr int kPictureTimeoutMs = 10000;
constexpr qint64 kMaxPictureBytes = 8 * 1024 * 1024;
}  // namespace

QCoro::Task<QImage> fetchPicture(QString url) {
    const QUrl address = DioClient::instance().resolve(url);
    const QString scheme = address.scheme().toLower();
    // An invalid URL or any other scheme gives a null image, so the letter is painted instead.
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) co_return QImage();
    QNetworkRequest request(address);
    request.setTransferTimeout(kPictureTimeoutMs);
    // Redirects are followed, except those that go from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The deleteLater deleter frees the reply on every co_return path below.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(DioClient::instance().nam().get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    // If the reply is already finished, its finished signal will not come again, so the wait is
    // skipped.
    if (!reply->isFinished()) co_await qCoro(reply.get(), &QNetworkReply::finished);
    if (reply->error() != QNetworkReply::NoError) co_return QImage();
    QImage image;
    // Only the first kMaxPictureBytes of the body are handed to the decoder.
    image.loadFromData(reply->read(kMaxPictureBytes));
    co_return image;
}

AvatarView::AvatarView(Loader loader, QWidget *parent) : QWidget(parent), loader_(std::move(loader)) {
    setObjectName(QStringLiteral("SettingsAvatar"));
    // An empty loader falls back to fetchPicture.
    if (!loader_) loader_ = &fetchPicture;
    setFixedSize(kSize, kSize);
}

void AvatarView::setPicture(const QString &url, const QString &letter) {
    letter_ = letter;
    // Setting the same URL again only updates the letter and starts no reload.
    if (url != url_) {
        url_ = url;
        picture_ = QImage();
        // Each new URL bumps the generation. For example, setting A (generation 1) and then B
        // (generation 2) means A's late result fails 1 != 2 and is dropped. An empty URL also
        // bumps it, which drops any pending load and leaves the letter showing.
        const int generation = ++generation_;
        if (!url.isEmpty()) detach(load(url, generation));
    }
    update();
}

QCoro::Task<> AvatarView::load(QString url, int generation) {
    QPointer<AvatarView> self(this);
    // The loader is copied before the suspension, so this call keeps its own copy for the whole
    // wait.
    Loader loader = loader_;
    const QImage image = co_await loader(url);
    // self is null once the widget has been destroyed during the await.
    if (!self || generation != generation_) co_return;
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
        source = QRectF((source.width() - side) / 2, (source.height() - side) / 2, side, side);
        p.drawImage(box, scaled, source);
        return;
    }
    p.setPen(Qt::NoPen);
    // With no picture, a filled disc is drawn with the letter centred on it.
    p.fillPath(circle, SettingsPalette::avatarDisc(AppTheme::brightnessOf(this)));
    p.setFont(AppFonts::ui(28, AppFonts::kSemiBold));
    p.setPen(AppColors::brandBlue());
    p.drawText(rect(), Qt::AlignCenter, letter_);
}
