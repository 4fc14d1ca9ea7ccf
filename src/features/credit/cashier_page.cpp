/*
 * Writes an order's cashier page into the user's "pay" folder and opens it through a
 * CashierOpener. folder() creates the directory and limits it to its owner. write() stores the
 * page atomically under the name RechargeRules gives the order and returns the path an opener is
 * handed.
 */
#include "features/credit/cashier_page.h"

#include "features/credit/recharge_rules.h"
#include "utils/app_paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <stdexcept>

bool DesktopCashierOpener::open(const QUrl &url) {
    return QDesktopServices::openUrl(url);
}

namespace CashierPage {

QString folder() {
    const QString dir = AppPaths::file(QStringLiteral("pay"));
    // mkpath also succeeds when the folder already exists, so every call may safely repeat it.
    QDir().mkpath(dir);
    // The page carries the order's payment form: nobody else on the machine reads it.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

QString write(const QString &orderNo, const QString &html) {
    const QString path = folder() + QLatin1Char('/') + RechargeRules::cashierFileName(orderNo);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any older page of the same order in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
    // The open temporary file is made owner-only before any of the page is written, and the final
    // path is set again after commit.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(html.toUtf8());
    // A failed write also makes commit fail, so both kinds of error end in this throw.
    if (!file.commit()) throw std::runtime_error(file.errorString().toStdString());
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

}  // namespace CashierPage
