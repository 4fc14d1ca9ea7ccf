#pragma once

// "设置": the signed-in user with the nickname editor, the theme, the four switches, the password
// form and the cache clear. The home shell builds it once, hidden; it reads its settings when
// built, keeps its state while hidden, and its user block and e-mail row follow the signed-in user.

#include "features/settings/settings_avatar.h"
#include "features/settings/settings_state.h"
#include "layout/scaffold_parts.h"

#include <QWidget>
#include <functional>

class AccentButton;
class BaseDialog;
class ChangePasswordDialog;
class StyledButton;
class QAbstractButton;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class StyledText;
class ToggleSwitch;
template <class T>
class AppSegmented;

class SettingsPage : public OverlayPage {
    Q_OBJECT
public:
    struct Deps {
        SettingsDeps state;  // openEmailBind defaults to the e-mail binding dialog over this window
        AvatarView::Loader loadPicture;
        // Asks the clear question; default: the confirmation dialog over this window.
        std::function<QCoro::Task<bool>(QPointer<QWidget> context)> confirmClear;
    };

    explicit SettingsPage(QWidget *parent = nullptr, Deps deps = {});

    static constexpr int kWidth = 520, kHeight = 680;

    SettingsState &state() const { return *state_; }
    BaseDialog *dialog() const { return dialog_; }
    bool showsLoadingLayer() const;

    // The parts, for tests and screenshots.
    AvatarView *avatar() const { return avatar_; }
    QString shownName() const;
    QString usernameText() const;
    QAbstractButton *editButton() const;
    QLineEdit *nicknameEditor() const { return editor_; }
    QAbstractButton *saveNicknameButton() const;
    QAbstractButton *cancelNicknameButton() const;
    AppSegmented<bool> *themeControl() const { return theme_; }
    ToggleSwitch *systemNotifySwitch() const { return switches_[0]; }
    ToggleSwitch *emailNotifySwitch() const { return switches_[1]; }
    ToggleSwitch *trayResidentSwitch() const { return switches_[2]; }
    ToggleSwitch *autoStartSwitch() const { return switches_[3]; }
    QString emailExplanationText() const;
    AccentButton *changePasswordButton() const { return password_; }
    AccentButton *clearCacheButton() const { return clear_; }

    ChangePasswordDialog *openPasswordForm();
    void confirmClearCache();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fillDefaultDeps();
    void buildUserBlock(QWidget *content, QVBoxLayout *col);
    void buildThemeSection(QWidget *content, QVBoxLayout *col);
    void buildSystemSection(QWidget *content, QVBoxLayout *col);
    void buildFrame(QWidget *content);
    void connectState();
    void sync();
    void syncUser();
    QCoro::Task<> askAndClear();

    Deps deps_;
    SettingsState *state_;
    QStackedWidget *stack_;
    BaseDialog *dialog_;
    AvatarView *avatar_;
    QStackedWidget *nameStack_;
    StyledText *name_;
    StyledText *username_;
    StyledButton *edit_;
    QLineEdit *editor_;
    StyledButton *saveName_;
    StyledButton *cancelName_;
    AppSegmented<bool> *theme_;
    ToggleSwitch *switches_[4];
    StyledText *emailLine_;
    AccentButton *password_;
    AccentButton *clear_;
};
