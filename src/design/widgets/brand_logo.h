#pragma once

#include <QPixmap>
#include <QWidget>

class StyledText;

// The brand: the logo in a rounded box, then the name "澜策®" and, unless compact, the slogan.
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool onDark = false;
        bool compact = false;
        qreal size = 52;  // side of the logo box
        qreal nameFontSize = 20;
        qreal sloganFontSize = 11;
    };
    static inline const QString kName = QStringLiteral("澜策®");
    static inline const QString kSlogan = QStringLiteral("专业投研智能体");

    explicit BrandLogo(const Options &options, QWidget *parent = nullptr);

    // The brand image, read once; null when it cannot be read.
    static QPixmap image();

    const Options &options() const { return options_; }
    QWidget *logoBox() const { return box_; }
    StyledText *nameView() const { return name_; }
    StyledText *sloganView() const { return slogan_; }  // null when compact

private:
    Options options_;
    QWidget *box_;
    StyledText *name_;
    StyledText *slogan_ = nullptr;
};

// The title bar's logo: a compact BrandLogo of size 24 with the name at 13 px, 12 px of space on
// both sides, vertically centred at the left of its slot.
class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(QWidget *parent = nullptr);
    BrandLogo *logo() const { return logo_; }

private:
    BrandLogo *logo_;
};
