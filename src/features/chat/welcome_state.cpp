/*
 * Builds the empty-chat panel as one column with equal stretches above and below its content. A
 * non-empty agent name picks the agent branch (icon badge, title, optional description, activated
 * pill); otherwise the brand logo, brand text and fading line are shown. The small painted pieces
 * fix their size from the welcome style when built but read their colours again on every paint, so
 * they follow a change of theme.
 */
#include "features/chat/welcome_state.h"

#include "data/config/agent_icons.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/chat_palette.h"
#include "design/widgets/brand_logo.h"
#include "design/widgets/styled_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace {

ChatPalette::WelcomeStyle welcomeStateStyleOf(const QWidget *w) {
    return ChatPalette::welcome(AppTheme::brightnessOf(w));
}

class Badge : public QWidget {
public:
    Badge(int codePoint, QWidget *parent) : QWidget(parent), glyph_(AppIcons::glyph(codePoint)) {
        // The size is read from the theme in force when the badge is created and is not updated
        // afterwards.
        const int size = welcomeStateStyleOf(this).badgeSize;
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const ChatPalette::WelcomeStyle s = welcomeStateStyleOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A diagonal gradient from top-left to bottom-right fills the circle.
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, s.badgeStart);
        g.setColorAt(1, s.badgeEnd);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QRectF(rect()));
        p.setPen(s.icon);
        p.setFont(AppFonts::icons(s.badgeIconSize));
        p.drawText(rect(), Qt::AlignCenter, glyph_);
    }

private:
    QString glyph_;
};

class ActivatedPill : public QWidget {
public:
    explicit ActivatedPill(QWidget *parent) : QWidget(parent) {
        const ChatPalette::WelcomeStyle s = welcomeStateStyleOf(this);
        setFont(AppFonts::ui(s.pillTextSize, s.pillTextWeight));
        const QFontMetricsF fm(font());
        // Width is the text's advance rounded up, plus the part before the text and the same
        // padding again on the right; the height comes straight from the style.
        setFixedSize(int(std::ceil(fm.horizontalAdvance(WelcomeState::kActivated))) + textLeft(s) + s.pillPadH,
                     s.pillHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const ChatPalette::WelcomeStyle s = welcomeStateStyleOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal half = s.pillBorderWidth / 2;
        const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
        QPainterPath path;
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, s.pillFill);
        p.setPen(QPen(s.pillBorder, s.pillBorderWidth));
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(s.pillDot);
        const qreal dot = s.pillDotSize / 2.0;
        // The dot sits just inside the left padding, vertically centred.
        p.drawEllipse(QPointF(s.pillPadH + dot, height() / 2.0), dot, dot);
        p.setPen(s.pillText);
        p.setFont(font());
        const int left = textLeft(s);
        p.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   WelcomeState::kActivated);
    }

private:
    // The text follows the dot and the gap after it.
    static int textLeft(const ChatPalette::WelcomeStyle &s) { return s.pillPadH + s.pillDotSize + s.pillGap; }
};

// A short thin blue line that fades out to both sides.
class FadingLine : public QWidget {
public:
    explicit FadingLine(QWidget *parent) : QWidget(parent) {
        const ChatPalette::WelcomeStyle s = welcomeStateStyleOf(this);
        setFixedSize(s.lineWidth, s.lineHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const QColor c = welcomeStateStyleOf(this).line;
        // The ends use the same colour with zero alpha, so the fade changes only transparency and
        // not hue.
        QColor clear = c;
        clear.setAlpha(0);
        QLinearGradient g(rect().topLeft(), rect().topRight());
        g.setColorAt(0, clear);
        g.setColorAt(0.5, c);
        g.setColorAt(1, clear);
        QPainter(this).fillRect(rect(), g);
    }
};

// A wrapped, centred text at most `maxWidth` wide. It sits in a row between two stretches rather
// than being aligned in the column, so it is measured at the width it really gets.
StyledText *addCentred(QVBoxLayout *column, const QString &text, const QFont &font, ColorToken color, int maxWidth,
                       QWidget *parent) {
    auto *t = new StyledText(text, font, std::move(color), parent);
    t->setWrap(true);
    t->setLineHeight(1.6);
    t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    t->setMaximumWidth(maxWidth);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(0);
    // The text's stretch outweighs the empty stretches, so it takes the row up to maxWidth and the
    // remainder is split evenly on both sides.
    row->addWidget(t, 100);
    row->addStretch(0);
    column->addLayout(row);
    return t;
}

}  // namespace

WelcomeState::WelcomeState(const std::optional<QString> &agentName, const std::optional<QString> &agentDescription,
                           const std::optional<QString> &agentDisplayName, QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);
    // This stretch and the last one centre the content vertically in whatever height the page
    // gives.
    column->addStretch(1);
    const QString name = agentName.value_or(QString());
    // A missing name and an empty one both lead to the brand welcome.
    showsAgent_ = !name.isEmpty();
    if (showsAgent_) {
        const QString description = agentDescription.value_or(QString());
        // The icon is chosen from the name and description together; an absent description is
        // passed as empty text.
        icon_ = AgentIcons::getIcon(name, description);
        column->addWidget(new Badge(icon_, this), 0, Qt::AlignHCenter);
        column->addSpacing(20);
        // The display name is used only when present and non-empty; otherwise the title falls back
        // to the name.
        const QString title = agentDisplayName && !agentDisplayName->isEmpty() ? *agentDisplayName : name;
        title_ = new StyledText(
            title, AppFonts::ui(welcomeStateStyleOf(this).titleSize, AppFonts::kSemiBold),
            [](const QWidget *w) { return welcomeStateStyleOf(w).title; }, this);
        title_->setWrap(true);
        title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(title_);
        // Without a description no spacing or view is added and description_ stays null.
        if (!description.isEmpty()) {
            column->addSpacing(10);
            description_ = addCentred(
                column, description, AppFonts::ui(AppFonts::Size::body),
                [](const QWidget *w) { return welcomeStateStyleOf(w).description; }, kDescriptionMaxWidth, this);
        }
        column->addSpacing(18);
        column->addWidget(new ActivatedPill(this), 0, Qt::AlignHCenter);
        column->addStretch(1);
        // Returning here keeps the brand content out of the agent welcome; in the brand branch
        // icon_ stays 0 and title_ stays null.
        return;
    }
    column->addWidget(new BrandLogo({.size = 56, .nameFontSize = 22, .sloganFontSize = 12}, this), 0, Qt::AlignHCenter);
    column->addSpacing(20);
    description_ = addCentred(
        column, kBrandText, AppFonts::ui(AppFonts::Size::body),
        [](const QWidget *w) { return welcomeStateStyleOf(w).description; }, kBrandTextMaxWidth, this);
    column->addSpacing(18);
    column->addWidget(new FadingLine(this), 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QString WelcomeState::title() const {
    // Empty in the brand welcome, where no title view is created.
    return title_ ? title_->text() : QString();
}
