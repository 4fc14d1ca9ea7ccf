#pragma once

#include <QList>
#include <QString>

// The user agreement and privacy policy that ship with the client, and the operator's data.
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

inline const QString kOperatorName = QStringLiteral("澜策智能科技有限公司");
inline const QString kWebsite = QStringLiteral("https://mirel.example.com");
inline const QString kSupportEmail = QStringLiteral("support@mirel.example.com");
inline const QString kTelecomLicence = QStringLiteral("沪B2-20260001");
inline const QString kIcpFiling = QStringLiteral("沪ICP备2026000001号-1");
}  // namespace LegalTexts
