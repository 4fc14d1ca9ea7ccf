#pragma once

#include "features/legal/legal_texts.h"

#include <QWidget>
#include <functional>

class QAbstractButton;

// A full-window page that shows one of the shipped legal documents.
class LegalPage : public QWidget {
    Q_OBJECT
public:
    LegalPage(const QString &title, std::function<void()> onBack, const QList<LegalSection> &sections,
              QWidget *parent = nullptr);
    QAbstractButton *backButton() const { return back_; }
    QAbstractButton *closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildTopBar(const QString &title);
    QWidget *buildDocument(const QString &title, const QList<LegalSection> &sections);

    QAbstractButton *back_;
    QAbstractButton *close_;
};

// "用户协议" and "隐私政策"; each opener pushes the page and passes an onBack that pops it.
LegalPage *makeUserAgreementPage(std::function<void()> onBack);
LegalPage *makePrivacyPolicyPage(std::function<void()> onBack);

class AppRouter;
// Pushes the page on the router as a full page whose back action pops it.
void pushUserAgreement(AppRouter &router);
void pushPrivacyPolicy(AppRouter &router);
