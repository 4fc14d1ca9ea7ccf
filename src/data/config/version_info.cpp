/*
 * Parses dotted version texts and decides whether a release is newer than the app. It compares the
 * first three numbers and falls back to the build number when either text does not parse.
 */
#include "data/config/version_info.h"

#include <QStringList>

std::optional<std::array<qint64, 3>> VersionInfo::parse(const QString &text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 3) return std::nullopt;
    std::array<qint64, 3> out{};
    for (int i = 0; i < 3; ++i) {
        const QString &part = parts[i];
        // One leading sign is allowed: "1.-2.0" parses with minor -2. Every other character must
        // be an ASCII digit.
        qsizetype start = (part.startsWith(QLatin1Char('+')) || part.startsWith(QLatin1Char('-'))) ? 1 : 0;
        if (part.size() <= start) return std::nullopt;
        for (qsizetype k = start; k < part.size(); ++k) {
            if (part[k] < QLatin1Char('0') || part[k] > QLatin1Char('9')) return std::nullopt;
        }
        bool ok = false;
        out[i] = part.toLongLong(&ok);
        // A digit run beyond the 64-bit range makes toLongLong fail, which rejects the whole text.
        if (!ok) return std::nullopt;
    }
    return out;
}

bool VersionInfo::isNewer(const QString &otherVersion, qint64 otherBuild) {
    const auto own = parse(version);
    const auto other = parse(otherVersion);
    if (own && other) {
        for (int i = 0; i < 3; ++i) {
            // The first differing part decides: "1.1.0" against own 1.0.6 is newer at the minor
            // part. The build is compared only when all three parts are equal.
            if ((*other)[i] != (*own)[i]) return (*other)[i] > (*own)[i];
        }
    }
    return otherBuild > build;
}
