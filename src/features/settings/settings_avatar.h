#pragma once

// The user's round picture in the settings dialog: the avatar loaded from the network when there
// is one, otherwise (and when it fails to load) the first letter of the shown name on a disc.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QWidget>
#include <functional>

// How much a picture download may take: its size (the transfer stops once more has arrived), the
// time without any data, and the time of the whole transfer (a body that trickles in ends too).
struct PictureLimits {
    qint64 maxBytes = 8 * 1024 * 1024;
    int idleMs = 10000;   // 0: none
    int wholeMs = 30000;  // 0: none
};

// Loads a picture from an http or https address (no session headers); a null image on any
// failure, past a limit, or for another scheme.
QCoro::Task<QImage> fetchPicture(QString url, PictureLimits limits = {});

class AvatarView : public QWidget {
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<QImage>(QString url)>;
    explicit AvatarView(Loader loader = {}, QWidget *parent = nullptr);

    static constexpr int kSize = 72;

    // Shows `letter` until the picture at `url` (when not empty) has loaded.
    void setPicture(const QString &url, const QString &letter);
    QString letter() const { return letter_; }
    bool showsPicture() const { return !picture_.isNull(); }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> load(QString url, int generation);

    Loader loader_;
    QString url_;
    QString letter_;
    QImage picture_;
    int generation_ = 0;
};
