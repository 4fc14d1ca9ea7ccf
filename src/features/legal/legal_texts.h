#pragma once

#include <QList>
#include <QString>

// The user agreement and privacy policy that ship with the client.
struct LegalSection {
    QString title;
    QString content;  // plain text with line breaks; bullet lines begin with "•"
};

namespace LegalTexts {
inline const QString kUpdatedOn = QStringLiteral("更新日期：2026-07-26");
QList<LegalSection> userAgreement();
QList<LegalSection> privacyPolicy();
// The seven lines of the consent dialog's summary, each beginning with "•".
QStringList privacySummary();

}  // namespace LegalTexts
