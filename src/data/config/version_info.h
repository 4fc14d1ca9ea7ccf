#pragma once

#include <QString>
#include <array>
#include <optional>

// The app's own version and the comparison with a release's.
class VersionInfo {
public:
    VersionInfo() = delete;

    static inline const QString version = QStringLiteral("1.0.6");
    static constexpr qint64 build = 6;

    // Whether the given version and build are newer than the app's: by major, minor, patch when
    // both versions read, else (and when they are equal) by build.
    static bool isNewer(const QString &otherVersion, qint64 otherBuild);
    // major.minor.patch of a text with at least three dot-separated decimal parts (more are
    // ignored); none for texts like "1.1", "1.0.6-beta" or "v1.0.7".
    static std::optional<std::array<qint64, 3>> parse(const QString &text);
};
