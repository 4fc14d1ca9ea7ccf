/*
 * Builds the channel-binding page: a dim layer over its parent, with a centred card that holds a
 * header (title, refresh, close) and a stacked body. The body shows a spinner while loading and
 * otherwise a scrolling list of active connections, followed by one card per bindable provider. A
 * ChannelBindState owns the data, and its changed signal drives sync. sync switches between
 * spinner and list, rebuilds the connection cards only when the active list differs from the one
 * shown, updates every card's buttons, then lays the card out again. Buttons call into the state
 * through detached tasks. The accessors at the end read the shown widgets by connection id or
 * provider.
 */
#include "features/notices/channel_bind_page.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_elevation.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/notification_icons.h"
#include "design/tokens/notification_palette.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/styled_text.h"
#include "features/notices/channel_controls.h"
#include "features/notices/email_bind_dialog.h"
#include "features/notices/feishu_webhook_bind_dialog.h"
#include "utils/async.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Wraps a plain colour getter as a ColorToken that ignores the widget, for colours that do not
// depend on it.
ColorToken channelBindPageColorOf(QColor (*fixed)()) {
    return [fixed](const QWidget *) { return fixed(); };
}

// The fade of a provider card that cannot be bound; providerOpacity also reports this value.
constexpr qreal kUnavailableOpacity = 0.55;

// The colours of a painted box on this page, built for its brightness.
struct BoxStyle {
    QColor fill, border;
    // The card style depends only on brightness, so every box that uses it follows the current
    // theme each time it paints.
    static BoxStyle card(Brightness b) { return {AppColors::surfaceElevated(b), AppColors::borderSubtle(b)}; }
};

StyledText *sectionLabel(const QString &text, QWidget *parent) {
    return new StyledText(text, AppFonts::ui(AppFonts::Size::body, AppFonts::kSemiBold),
                          tokenOf(AppColors::textSecondary), parent);
}

// A rounded box with a fill and a border picked when it is drawn.
class Box : public QWidget {
public:
    using Colors = std::function<BoxStyle(const QWidget *)>;
    Box(Colors colors, QWidget *parent) : QWidget(parent), colors_(std::move(colors)) {}
    // Swaps the colour function and repaints, so a provider card's border can change as its state
    // changes.
    void setColors(Colors colors) {
        colors_ = std::move(colors);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const BoxStyle s = colors_(this);
        // Inset by half a pixel so the 1 px antialiased border falls on whole pixels inside the
        // widget instead of being cut by its edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(s.border, 1));
        p.setBrush(s.fill);
        p.drawRoundedRect(r, 14, 14);
    }

private:
    Colors colors_;
};

// "已连接" in green on a light tint of the same green.
class StatusPill : public QWidget {
public:
    explicit StatusPill(QWidget *parent) : QWidget(parent) {
        setFont(AppFonts::ui(AppFonts::Size::tiny, AppFonts::kMedium));
        // The width is the text advance plus 8 px on each side. The height is fixed at 20, so the
        // radius of height/2 in paintEvent makes both ends round.
        setFixedSize(QFontMetrics(font()).horizontalAdvance(text()) + 16, 20);
    }
    static QString text() { return QStringLiteral("已连接"); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(NotificationPalette::greenTint(AppTheme::brightnessOf(this)));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setPen(AppColors::green());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The rounded square behind a provider's icon.
class IconGround : public QWidget {
public:
    IconGround(const QString &icon, QWidget *parent) : QWidget(parent), icon_(icon) { setFixedSize(40, 40); }
    // bound picks the tint: green when bound, blue otherwise.
    void set(const QString &icon, bool bound) {
        icon_ = icon;
        bound_ = bound;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Brightness b = AppTheme::brightnessOf(this);
        p.setPen(Qt::NoPen);
        p.setBrush(bound_ ? NotificationPalette::greenTint(b) : NotificationPalette::blueTint(b));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        p.setFont(AppFonts::ui(AppFonts::Size::title));
        p.setPen(AppColors::textPrimary(this));
        p.drawText(rect(), Qt::AlignCenter, icon_);
    }

private:
    QString icon_;
    bool bound_ = false;
};

// One active connection: icon, label, status pill, the masked target and its two buttons.
class ConnectionCard : public Box {
public:
    // The icon, label and masked target come from the model once; afterwards only the two buttons
    // change, through sync.
    ConnectionCard(const ChannelConnectionModel &c, QWidget *parent)
        : Box([](const QWidget *w) { return BoxStyle::card(AppTheme::brightnessOf(w)); }, parent) {
        setObjectName(QStringLiteral("ConnectionCard"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(16, 14, 16, 14);
        col->setSpacing(8);
        auto *head = new QHBoxLayout();
        head->setSpacing(8);
        head->addWidget(new StyledText(channelProviderIcon(c.provider), AppFonts::ui(AppFonts::Size::heading),
                                       tokenOf(AppColors::textPrimary), this));
        head->addWidget(new StyledText(channelProviderLabel(c.provider),
                                       AppFonts::ui(AppFonts::Size::body, AppFonts::kSemiBold),
                                       tokenOf(AppColors::textPrimary), this));
        head->addWidget(new StatusPill(this));
        head->addStretch(1);
        col->addLayout(head);
        display = new StyledText(channelcards::displayLine(c), AppFonts::number(AppFonts::Size::caption),
                                 tokenOf(AppColors::textSecondary), this);
        display->setObjectName(QStringLiteral("ConnectionDisplay"));
        col->addWidget(display);
        auto *buttons = new QHBoxLayout();
        buttons->setSpacing(10);
        test = new AccentButton(QStringLiteral("测试通知"), AccentButton::Look::outlined,
                                channelBindPageColorOf(AppColors::brandBlue), this);
        test->setGlyph(NotificationIcons::glyph(NotificationIcons::kSend));
        unbind = new AccentButton(QStringLiteral("解绑"), AccentButton::Look::outlined,
                                  channelBindPageColorOf(AppColors::red), this);
        unbind->setGlyph(NotificationIcons::glyph(NotificationIcons::kLinkOff));
        // Both buttons expand with equal stretch and no minimum width, so they split the row in
        // half whatever their texts.
        for (AccentButton *b : {test, unbind}) {
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            b->setMinimumWidth(0);
            buttons->addWidget(b, 1);
        }
        col->addLayout(buttons);
    }
    // Every flag is read from the state for this id on each call. The unbind button shows busy and
    // is disabled exactly while its unbinding runs.
    void sync(const ChannelBindState &st, const QString &id) {
        test->setText(st.testButtonText(id));
        test->setBusy(st.isSending(id));
        test->setEnabled(st.testButtonEnabled(id));
        const bool unbinding = st.isUnbinding(id);
        unbind->setText(unbinding ? QStringLiteral("解绑中...") : QStringLiteral("解绑"));
        unbind->setBusy(unbinding);
        unbind->setEnabled(!unbinding);
    }

    StyledText *display;
    AccentButton *test;
    AccentButton *unbind;
};

// One bindable provider: its state in the icon ground, the title with a check mark when bound,
// the description and the action; faded when unavailable, raised when available.
class ProviderCardView : public Box {
public:
    // Only the icon, title and an empty action are fixed here; set fills in the description,
    // button text, colours and effect.
    ProviderCardView(const QString &provider, QWidget *parent)
        : Box([](const QWidget *w) { return BoxStyle::card(AppTheme::brightnessOf(w)); }, parent) {
        setObjectName(QStringLiteral("ProviderCard_") + provider);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(14);
        ground = new IconGround(channelProviderIcon(provider), this);
        row->addWidget(ground, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(4);
        auto *titleRow = new QHBoxLayout();
        titleRow->setSpacing(6);
        title = new StyledText(channelProviderLabel(provider), AppFonts::ui(AppFonts::Size::body, AppFonts::kSemiBold),
                               tokenOf(AppColors::textPrimary), this);
        titleRow->addWidget(title);
        check = new IconView(NotificationIcons::glyph(NotificationIcons::kCheckCircle), 16,
                             channelBindPageColorOf(AppColors::green), this);
        titleRow->addWidget(check);
        titleRow->addStretch(1);
        texts->addLayout(titleRow);
        description =
            new StyledText(QString(), AppFonts::ui(AppFonts::Size::caption), tokenOf(AppColors::textTertiary), this);
        description->setWrap(true);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        action =
            new AccentButton(QString(), AccentButton::Look::filled, channelBindPageColorOf(AppColors::brandBlue), this);
        action->setObjectName(QStringLiteral("ProviderAction"));
        // Keeps the action at least 96 wide so a long, wrapping description cannot squeeze it.
        action->setMinimumWidth(96);
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
    // The copy in card is what the click handler reads, both its bound flag and its provider.
    void set(const channelcards::ProviderCard &c) {
        card = c;
        ground->set(c.icon, c.bound);
        check->setVisible(c.bound);
        description->setText(c.description);
        action->setText(c.bound ? QStringLiteral("已绑定") : QStringLiteral("去绑定"));
        action->setGlyph(NotificationIcons::glyph(c.bound ? NotificationIcons::kVerified : NotificationIcons::kSignIn));
        action->setAccent(c.bound ? channelBindPageColorOf(AppColors::green)
                                  : channelBindPageColorOf(AppColors::brandBlue));
        // A bound card's button stays enabled even when the provider is unavailable; an unbound
        // one is enabled only when available.
        action->setEnabled(c.bound || c.available);
        const bool bound = c.bound, available = c.available;
        // The border is picked at paint time from the captured flags: green when bound, otherwise
        // the usual border at half its alpha when unavailable, otherwise unchanged.
        setColors([bound, available](const QWidget *w) {
            const Brightness b = AppTheme::brightnessOf(w);
            BoxStyle s = BoxStyle::card(b);
            if (bound) {
                s.border = NotificationPalette::greenBorder(b);
            } else if (!available) {
                s.border.setAlphaF(s.border.alphaF() * 0.5);
            }
            return s;
        });
        // One effect at a time: a raised card is never faded, a faded one never raised.
        if (effectFor == int(available)) return;
        // effectFor starts at -1, so the first call always installs an effect. Later calls install
        // one only when availability flips: for example, 1 to 0 replaces the shadow with a fade.
        effectFor = int(available);
        if (available) {
            auto *shadow = new BoxShadowEffect(this);
            shadow->setShadows(AppElevation::cardOf(this));
            shadow->setRadius(14);
            // setGraphicsEffect deletes any effect the widget already had, so the card holds
            // either the shadow or the fade, never both.
            setGraphicsEffect(shadow);
            // Records the level in force so that providerOpacity can report it.
            opacity = 1.0;
        } else {
            auto *fade = new QGraphicsOpacityEffect(this);
            fade->setOpacity(kUnavailableOpacity);
            setGraphicsEffect(fade);
            opacity = kUnavailableOpacity;
        }
    }

    channelcards::ProviderCard card;
    IconGround *ground;
    StyledText *title;
    IconView *check;
    StyledText *description;
    AccentButton *action;
    qreal opacity = 1.0;
    int effectFor = -1;  // the availability the current effect was made for
};

// The box shown without any active connection.
QWidget *emptyBox(QWidget *parent) {
    // Uses the same card colours as the other boxes; rebuildConnections shows it only while no
    // connection is shown.
    auto *box = new Box([](const QWidget *w) { return BoxStyle::card(AppTheme::brightnessOf(w)); }, parent);
    box->setObjectName(QStringLiteral("NoConnectionsBox"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 22, 16, 22);
    col->setSpacing(6);
    col->addWidget(new IconView(NotificationIcons::glyph(NotificationIcons::kLinkOff), 28,
                                tokenOf(AppColors::textQuaternary), box),
                   0, Qt::AlignHCenter);
    auto *main =
        new StyledText(QStringLiteral("暂未绑定任何渠道"), AppFonts::ui(AppFonts::Size::body, AppFonts::kMedium),
                       tokenOf(AppColors::textSecondary), box);
    main->setAlignment(Qt::AlignCenter);
    col->addWidget(main);
    auto *sub = new StyledText(QStringLiteral("从下方可绑定渠道中选择一个开始绑定吧"),
                               AppFonts::ui(AppFonts::Size::caption), tokenOf(AppColors::textTertiary), box);
    sub->setAlignment(Qt::AlignCenter);
    col->addWidget(sub);
    return box;
}

// A strip with a hairline along its bottom.
class HeaderStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Draws only the bottom hairline; the header's background is the card fill painted by the
    // page.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(QRectF(0, height() - 1, width(), 1), AppColors::borderSubtle(this));
    }
};

}  // namespace

// The dependencies are completed before the state takes them, so the state always receives a
// confirmUnbind.
ChannelBindPage::ChannelBindPage(QWidget *parent, ChannelBindDeps deps) : OverlayPage(parent) {
    setObjectName(QStringLiteral("ChannelBindPage"));
    // Mouse events that reach the page do not pass on to its parent.
    setAttribute(Qt::WA_NoMousePropagation);
    fillDefaultDeps(deps);
    state_ = new ChannelBindState(std::move(deps), this);

    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("ChannelBindCard"));
    auto *col = new QVBoxLayout(card_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildHeader());
    col->addWidget(buildBody(), 1);

    ChannelBindState *st = state_;
    // The state is the connection's context, so the connection ends if the state is destroyed.
    connect(refresh_, &QAbstractButton::clicked, st, [st] { detach(st->loadAll()); });
    connect(close_, &QAbstractButton::clicked, this, &ChannelBindPage::close);
    connect(state_, &ChannelBindState::changed, this, &ChannelBindPage::sync);
    // sync runs once before the first load so the widgets start from the state's current values;
    // later changes arrive through changed.
    sync();
    detach(st->loadAll());
}

void ChannelBindPage::fillDefaultDeps(ChannelBindDeps &deps) {
    if (!deps.confirmUnbind) {
        // The page is captured through a guarded pointer, which reads null if the page is gone
        // when the question is asked.
        deps.confirmUnbind = [self = QPointer<QWidget>(this)](QString question) -> QCoro::Task<bool> {
            ConfirmDialog::Options o;
            o.title = QStringLiteral("确认解绑");
            o.text = std::move(question);
            o.cancelText = QStringLiteral("取消");
            o.confirmText = QStringLiteral("确认解绑");
            o.dismissible = false;
            return ConfirmDialog::ask(self, o);
        };
    }
}

// The title with the refresh and close buttons.
QWidget *ChannelBindPage::buildHeader() {
    // The parts are built in order: the blue link glyph, the title taking the spare width (stretch
    // 1), the refresh button, then the close cross.
    header_ = new HeaderStrip(card_);
    auto *head = new QHBoxLayout(header_);
    head->setContentsMargins(20, 14, 14, 14);
    head->setSpacing(10);
    head->addWidget(new IconView(NotificationIcons::glyph(NotificationIcons::kLink), 20,
                                 channelBindPageColorOf(AppColors::brandBlue), header_));
    head->addWidget(
        new StyledText(QStringLiteral("连接管理"), AppFonts::ui(AppFonts::Size::subtitle, AppFonts::kSemiBold),
                       tokenOf(AppColors::textPrimary), header_),
        1);
    // A glyph-only text button; sync clears the glyph and marks the button busy while loading.
    refresh_ = new AccentButton(QString(), AccentButton::Look::text, tokenOf(AppColors::textSecondary), header_);
    refresh_->setObjectName(QStringLiteral("ChannelRefresh"));
    refresh_->setGlyph(NotificationIcons::glyph(NotificationIcons::kRefresh));
    refresh_->setToolTip(QStringLiteral("刷新"));
    refresh_->setFixedSize(32, 32);
    head->addWidget(refresh_);
    auto *close = new StyledButton(ButtonStyles::glyph(NotificationIcons::glyph(NotificationIcons::kClose), 20,
                                                       ButtonStyles::toneOf(AppColors::textTertiary)),
                                   header_);
    close->setObjectName(QStringLiteral("ChannelClose"));
    close->setToolTip(QStringLiteral("关闭"));
    close_ = close;
    head->addWidget(close_);
    return header_;
}

// The loading page, then the channel list.
QWidget *ChannelBindPage::buildBody() {
    // Page 0 is the spinner and page 1 the scroll area; sync, relayout, showsSpinner and
    // showsEmptyBox all rely on this order.
    body_ = new QStackedWidget(card_);
    auto *loadingPage = new QWidget(body_);
    auto *loadingCol = new QVBoxLayout(loadingPage);
    loadingCol->setContentsMargins(0, 48, 0, 48);
    loadingCol->addWidget(
        new ArcSpinner(ArcSpinnerStyle::ring(28, channelBindPageColorOf(AppColors::brandBlue)), loadingPage), 0,
        Qt::AlignCenter);
    body_->addWidget(loadingPage);
    buildChannelList();
    body_->addWidget(scroll_);
    return body_;
}

// The bound channels (or the empty box), then a card for each channel that can be bound.
void ChannelBindPage::buildChannelList() {
    scroll_ = new QScrollArea(body_);
    scroll_->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget(scroll_);
    auto *content = new QVBoxLayout(content_);
    content->setContentsMargins(20, 18, 20, 22);
    content->setSpacing(12);
    content->addWidget(sectionLabel(QStringLiteral("📋 已绑定渠道"), content_));
    // A separate layout, so rebuildConnections can empty and refill the connection cards without
    // touching the labels, empty box and provider cards around them.
    connectionsBox_ = new QVBoxLayout();
    connectionsBox_->setSpacing(10);
    content->addLayout(connectionsBox_);
    emptyBox_ = emptyBox(content_);
    content->addWidget(emptyBox_);
    content->addSpacing(8);
    content->addWidget(sectionLabel(QStringLiteral("➕ 可绑定渠道"), content_));
    // One view per provider, stored in providerCards_ under its provider key, in this order.
    for (const QString &provider : {channelcards::kEmail, channelcards::kFeishuWebhook}) {
        auto *view = new ProviderCardView(provider, content_);
        providerCards_.insert(provider, view);
        content->addWidget(view);
        connect(view->action, &QAbstractButton::clicked, this, [this, view] {
            // A bound card's button brings the card into view; no scroll view encloses it here.
            if (view->card.bound) return;
            // Any provider other than email opens the Feishu webhook dialog.
            if (view->card.provider == channelcards::kEmail)
                openEmailBinding();
            else
                openFeishuBinding();
        });
    }
    content->addStretch(1);
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);  // setWidget turns it on
    content_->installEventFilter(this);
}

void ChannelBindPage::close() {
    // If a host listens for closeRequested, the host decides what happens to the page; otherwise
    // the page hides and deletes itself.
    if (isSignalConnected(QMetaMethod::fromSignal(&OverlayPage::closeRequested))) {
        Q_EMIT closeRequested();  // the host may delete this page
        return;
    }
    // Hidden at once but deleted only back in the event loop, so the click that closed the page
    // finishes on a live object.
    hide();
    deleteLater();
}

void ChannelBindPage::openEmailBinding() {
    // If the dialog's callback runs after the state is gone, the guarded pointer reads null and
    // the refresh is skipped.
    QPointer<ChannelBindState> st(state_);
    EmailBindDialog::openOver(this, [st] {
        if (st) detach(st->refreshConnections());
    });
}

void ChannelBindPage::openFeishuBinding() {
    QPointer<ChannelBindState> st(state_);
    FeishuWebhookBindDialog::openOver(this, [st] {
        if (st) detach(st->refreshConnections());
    });
}

void ChannelBindPage::sync() {
    const ChannelBindState &st = *state_;
    // While loading, the refresh button is busy, has no glyph and is disabled, so no second load
    // can be started from it.
    refresh_->setBusy(st.isLoading());
    refresh_->setGlyph(st.isLoading() ? QString() : NotificationIcons::glyph(NotificationIcons::kRefresh));
    refresh_->setEnabled(!st.isLoading());
    body_->setCurrentIndex(st.isLoading() ? 0 : 1);
    const QList<ChannelConnectionModel> active = st.activeConnections();
    // The first sync rebuilds even for an empty list, which sets the empty box's visibility once.
    // After that, a rebuild happens only when the list differs, which keeps the existing cards
    // across changes to flags alone.
    if (!shownOnce_ || active != shown_) {
        shown_ = active;
        shownOnce_ = true;
        rebuildConnections();
    }
    // Only the first card for each id is in the map, so that card alone receives the flags for its
    // id.
    for (auto it = connectionCards_.cbegin(); it != connectionCards_.cend(); ++it)
        static_cast<ConnectionCard *>(it.value())->sync(st, it.key());
    // Every provider card the state lists is looked up by its provider key and refreshed.
    for (const channelcards::ProviderCard &c : st.providerCards())
        static_cast<ProviderCardView *>(providerCards_.value(c.provider))->set(c);
    // Content may have changed height; relayout refits the card, or returns early while the page
    // is hidden.
    relayout();
}

void ChannelBindPage::rebuildConnections() {
    // The map is cleared first because its cards are about to be deleted; taking item 0 until null
    // empties the layout.
    connectionCards_.clear();
    while (QLayoutItem *item = connectionsBox_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hidden now but deleted later, so a card whose signal is still being handled is not
            // destroyed beneath it.
            w->hide();
            w->deleteLater();
        }
        // Frees only the layout item; its widget was dealt with above.
        delete item;
    }
    for (const ChannelConnectionModel &c : std::as_const(shown_)) {
        auto *card = new ConnectionCard(c, content_);
        connectionsBox_->addWidget(card);
        // Two connections with one id share their flags; the first card answers for the id.
        if (!connectionCards_.contains(c.id)) connectionCards_.insert(c.id, card);
        ChannelBindState *st = state_;
        const QString id = c.id;
        const ChannelConnectionModel model = c;
        // Each click starts a detached task on the state for this card's id. The connection ends
        // when either the card or the state is destroyed.
        connect(card->test, &QAbstractButton::clicked, st, [st, id] { detach(st->sendTest(id)); });
        // The whole model is copied in, because disconnect takes the connection itself rather than
        // its id.
        connect(card->unbind, &QAbstractButton::clicked, st, [st, model] { detach(st->disconnect(model)); });
    }
    // The empty box is visible exactly when no connection is shown.
    emptyBox_->setVisible(shown_.isEmpty());
}

// A hidden page is laid out when shown: measuring its cards would load fonts (the masked
// targets' monospaced face and its fallbacks) that the shell, which keeps the page mounted
// hidden, does not otherwise need.
void ChannelBindPage::relayout() {
    // The show event calls relayout again, so returning here loses nothing.
    if (!isVisible()) return;
    const int w = qMax(0, cardWidth(width()));
    int contentH = 0;
    // The spinner page is measured by its size hint; the list is measured by its content layout at
    // the card width, which counts wrapped descriptions.
    if (body_->currentIndex() == 0) {
        contentH = body_->widget(0)->sizeHint().height();
    } else {
        QLayout *l = content_->layout();
        contentH = l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
    }
    const int wanted = header_->sizeHint().height() + contentH;
    // Capped by kMaxHeight and by the page height less kNarrowInset, and never below 0; list
    // content beyond the cap scrolls.
    const int h = qMax(0, std::min({wanted, int(kMaxHeight), height() - kNarrowInset}));
    // Centred: the leftover width and height are split evenly on both sides.
    card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    update();
}

bool ChannelBindPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) relayout();
    // Only the list content is watched, and only for layout requests; every event still reaches
    // QWidget's filter.
    return QWidget::eventFilter(watched, event);
}

void ChannelBindPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Needed because relayout returns early while the page is hidden; a page shown after changes gets
// its card placed here.
void ChannelBindPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    relayout();
}

void ChannelBindPage::mousePressEvent(QMouseEvent *event) {
    event->accept();  // the dim layer is no way out
}

// Paints the dim layer over the whole page, then the shadow and the card's rounded fill at the
// card widget's rectangle. The card widget and its children draw on top of this.
void ChannelBindPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), NotificationPalette::dimLayer());
    const QRectF box(card_->geometry());
    BoxShadows::paint(p, box, kRadius, AppElevation::cardOf(this));
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(path, AppColors::surface(this));
}

QAbstractButton *ChannelBindPage::refreshButton() const {
    return refresh_;
}

bool ChannelBindPage::showsSpinner() const {
    // The spinner counts as shown exactly when page 0 is current.
    return body_->currentIndex() == 0;
}

bool ChannelBindPage::showsEmptyBox() const {
    // isVisibleTo(content_) tests the box's own visibility within the list, which holds even while
    // the page itself is hidden.
    return body_->currentIndex() == 1 && emptyBox_->isVisibleTo(content_);
}

QStringList ChannelBindPage::shownConnectionIds() const {
    QStringList out;
    // Built from shown_, so a duplicated id appears twice here, though only one card answers for
    // it.
    for (const ChannelConnectionModel &c : shown_) out << c.id;
    return out;
}

AccentButton *ChannelBindPage::testButton(const QString &connectionId) const {
    // Null for an unknown id, which is checked before the card is used.
    auto *card = static_cast<ConnectionCard *>(connectionCards_.value(connectionId));
    return card ? card->test : nullptr;
}

AccentButton *ChannelBindPage::unbindButton(const QString &connectionId) const {
    auto *card = static_cast<ConnectionCard *>(connectionCards_.value(connectionId));
    return card ? card->unbind : nullptr;
}

QString ChannelBindPage::connectionDisplay(const QString &connectionId) const {
    auto *card = static_cast<ConnectionCard *>(connectionCards_.value(connectionId));
    return card ? card->display->text() : QString();
}

AccentButton *ChannelBindPage::providerAction(const QString &provider) const {
    auto *view = static_cast<ProviderCardView *>(providerCards_.value(provider));
    return view ? view->action : nullptr;
}

qreal ChannelBindPage::providerOpacity(const QString &provider) const {
    // Returns 0 for an unknown provider, otherwise the opacity last recorded by
    // ProviderCardView::set.
    auto *view = static_cast<ProviderCardView *>(providerCards_.value(provider));
    return view ? view->opacity : 0;
}
