#pragma once

// The painted pieces of the "我的" tab: the blue profile header with its wave, the avatar, the
// pills, the card's spinner, the shortcut tiles, the menu rows and the theme switch.

#include "design/tokens/shell_palette.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

class QVariantAnimation;

// The theme switch: "浅色" and "深色" in a pill; a tap anywhere flips between light and dark.
class ThemeSwitchPill : public QAbstractButton {
    Q_OBJECT
public:
    explicit ThemeSwitchPill(QWidget *parent = nullptr);
    // The dark segment is current only for the dark mode; the system mode shows "浅色".
    bool darkIsCurrent() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The profile header on its blue gradient; the account card (a child) lies over the wave.
class AccountHeaderSection : public QWidget {
public:
    explicit AccountHeaderSection(QWidget *parent) : QWidget(parent) {}
    QWidget *card = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The round avatar with the display name's first character.
class AccountAvatar : public QWidget {
public:
    explicit AccountAvatar(QWidget *parent);
    void setLetter(const QString &letter);
    QString letter() const { return letter_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString letter_;
};

// A small spinner that turns while shown.
class AccountSpinner : public QWidget {
public:
    explicit AccountSpinner(QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *anim_;
};

// A shortcut tile: a gradient square with a white glyph, the label under it.
class AccountShortcutTile : public QAbstractButton {
public:
    AccountShortcutTile(const QString &glyph, const QString &label, ShellPalette::ShortcutTileStyle style,
                        QWidget *parent);
    QSize sizeHint() const override { return {style_.width, style_.height}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString glyph_;
    ShellPalette::ShortcutTileStyle style_;
};

// A menu row: a coloured icon tile, the label, the trailing view (a chevron when none).
class AccountMenuRow : public QAbstractButton {
public:
    AccountMenuRow(const QString &glyph, const QString &label, QColor colour, QWidget *trailing, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString glyph_;
    QColor colour_;
};

// The thin line between two menu rows, indented past their icon tiles.
QWidget *accountMenuDivider(QWidget *parent);
