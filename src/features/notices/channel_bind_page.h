#pragma once

// "连接管理": the channel manager card. It lists the user's active connections, each with a test
// message and an unbind button, and the two bindable providers (e-mail, Feishu group bot) with
// their "去绑定" buttons. It covers its host's area with a dim layer and centres a card 680 wide
// (the area less 32 when narrower) and at most 820 high. It loads when it is created; the refresh
// button loads again. The home shell shows it as an overlay; the task form in a dialog.

#include "features/notices/channel_bind_state.h"
#include "layout/scaffold_parts.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class AccentButton;
class QAbstractButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class StyledText;

class ChannelBindPage : public OverlayPage {
    Q_OBJECT
public:
    // When nothing hears closeRequested, the close button removes the page itself.
    explicit ChannelBindPage(QWidget *parent = nullptr, ChannelBindDeps deps = {});

    static constexpr int kWidth = 680, kMaxHeight = 820, kNarrowInset = 32, kRadius = 18;
    static int cardWidth(int areaWidth) { return areaWidth < kWidth ? areaWidth - kNarrowInset : kWidth; }

    ChannelBindState &state() const { return *state_; }

    // The parts, for tests and screenshots.
    QWidget *card() const { return card_; }
    QAbstractButton *refreshButton() const;
    QAbstractButton *closeButton() const { return close_; }
    bool showsSpinner() const;
    bool showsEmptyBox() const;
    QStringList shownConnectionIds() const;
    AccentButton *testButton(const QString &connectionId) const;
    AccentButton *unbindButton(const QString &connectionId) const;
    QString connectionDisplay(const QString &connectionId) const;
    AccentButton *providerAction(const QString &provider) const;
    qreal providerOpacity(const QString &provider) const;

    void openEmailBinding();
    void openFeishuBinding();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillDefaultDeps(ChannelBindDeps &deps);
    QWidget *buildHeader();
    QWidget *buildBody();
    void buildChannelList();
    void close();
    void sync();
    void rebuildConnections();
    void relayout();

    ChannelBindState *state_;
    QWidget *card_;
    QWidget *header_;
    AccentButton *refresh_;
    QAbstractButton *close_;
    QStackedWidget *body_;
    QScrollArea *scroll_;
    QWidget *content_;
    QVBoxLayout *connectionsBox_;
    QWidget *emptyBox_;
    QList<ChannelConnectionModel> shown_;
    bool shownOnce_ = false;
    QHash<QString, QWidget *> connectionCards_;
    QHash<QString, QWidget *> providerCards_;
};
