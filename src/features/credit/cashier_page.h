#pragma once

// The Alipay cashier page of an order: written to a file of this user's own and opened with the
// system's default program (the browser). Opening goes through CashierOpener so tests never start
// a browser.

#include <QString>
#include <QUrl>

class CashierOpener {
public:
    virtual ~CashierOpener() = default;
    // Opens the URL with the default program; false when the system cannot.
    virtual bool open(const QUrl &url) = 0;
};

// QDesktopServices.
class DesktopCashierOpener : public CashierOpener {
public:
    bool open(const QUrl &url) override;
};

namespace CashierPage {
// "pay" in the application-support directory, readable by its owner only.
QString folder();
// Writes the page text for an order (replacing an older one of the same name) and returns its
// path; throws std::runtime_error when it cannot be written.
QString write(const QString &orderNo, const QString &html);
}  // namespace CashierPage
