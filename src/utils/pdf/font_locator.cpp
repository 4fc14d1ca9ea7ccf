#include "utils/pdf/font_locator.h"

#include "utils/logger.h"
#include "utils/pdf/font_face.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStandardPaths>

namespace pdf {

namespace {

const QString kFontLocatorTag = QStringLiteral("MdToPdf");

// Where Linux distributions put Noto Sans CJK; the first that exists is used.
QString notoPath(bool bold) {
    const QString weight = bold ? QStringLiteral("Bold") : QStringLiteral("Regular");
    QStringList dirs = {QStringLiteral("/usr/share/fonts/opentype/noto"), QStringLiteral("/usr/share/fonts/noto-cjk"),
                        QStringLiteral("/usr/share/fonts/google-noto-cjk"),
                        QStringLiteral("/usr/share/fonts/opentype/noto-cjk"), QStringLiteral("/usr/share/fonts/noto")};
    dirs += QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
    const QStringList names = {QStringLiteral("NotoSansCJK-%1.ttc").arg(weight),
                               QStringLiteral("NotoSansCJKsc-%1.otf").arg(weight),
                               QStringLiteral("NotoSansSC-%1.otf").arg(weight)};
    for (const QString &dir : dirs)
        for (const QString &name : names)
            if (QFileInfo::exists(dir + QLatin1Char('/') + name)) return dir + QLatin1Char('/') + name;
    return dirs.first() + QLatin1Char('/') + names.first();
}

// Reads one candidate and prepares its faces; none after a warning.
std::optional<fontface::FaceCollection> tryLoadFont(const FontCandidate &c, const QString &family, bool bold) {
    if (!QFileInfo::exists(c.path)) {
        Logger::w(kFontLocatorTag, QStringLiteral("字体文件不存在: ") + c.path);
        return std::nullopt;
    }
    QFile file(c.path);
    if (!file.open(QIODevice::ReadOnly)) {
        Logger::w(kFontLocatorTag, QStringLiteral("字体加载失败: %1, error=%2").arg(c.path, file.errorString()));
        return std::nullopt;
    }
    const QByteArray data = file.readAll();
    const QStringList families = fontface::faceFamilies(data);
    const int index = std::max(0, int(families.indexOf(c.preferredFamily)));
    QString error;
    std::optional<fontface::FaceCollection> face = fontface::faceCollection(data, index, family, bold, &error);
    if (!face) Logger::w(kFontLocatorTag, QStringLiteral("字体加载失败: %1, error=%2").arg(c.path, error));
    return face;
}

// Registers the faces of the collection; false after a warning when the database refuses its
// first face. The characters of further faces it refuses stay in the first (they read back as the
// character that shares their glyph).
bool registerFace(fontface::FaceCollection &faces, const QString &path) {
    const int id = QFontDatabase::addApplicationFontFromData(faces.data);
    const QStringList got = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (!got.contains(faces.families.value(0))) {
        if (id >= 0) QFontDatabase::removeApplicationFont(id);
        Logger::w(kFontLocatorTag,
                  QStringLiteral("字体加载失败: %1, error=the font database refused the font").arg(path));
        return false;
    }
    const auto refused =
        std::erase_if(faces.alternates, [&](const auto &a) { return !got.contains(faces.families.value(a.second)); });
    if (refused > 0)
        Logger::w(kFontLocatorTag,
                  QStringLiteral("字体的附加字形未能加载: %1, %2 个字符按共用字形导出").arg(path).arg(refused));
    return true;
}

std::map<char32_t, QString> alternateFamilies(const fontface::FaceCollection &faces) {
    std::map<char32_t, QString> out;
    for (const auto &[c, face] : faces.alternates) out.emplace(c, faces.families.value(face));
    return out;
}

}  // namespace

QString PdfFonts::familyFor(char32_t c, bool bold) const {
    const std::map<char32_t, QString> &alternates = bold ? boldAlternates : regularAlternates;
    const auto it = alternates.find(c);
    return it == alternates.end() ? family : it->second;
}

FontCandidates defaultFontCandidates() {
    const QString noto = QStringLiteral("Noto Sans CJK SC");
    FontCandidates c;
    c.regular = {{QStringLiteral("C:/Windows/Fonts/Deng.ttf"), {}},
                 {QStringLiteral("C:/Windows/Fonts/simhei.ttf"), {}},
                 {notoPath(false), noto}};
    c.bold = {{QStringLiteral("C:/Windows/Fonts/Dengb.ttf"), {}},
              {QStringLiteral("C:/Windows/Fonts/simhei.ttf"), {}},
              {notoPath(true), noto}};
    return c;
}

FontLocator::FontLocator(FontCandidates candidates) : candidates_(std::move(candidates)) {}

FontLocator &FontLocator::shared() {
    static FontLocator locator;
    return locator;
}

std::optional<PdfFonts> FontLocator::fonts() {
    if (done_) return fonts_;
    done_ = true;
    ++loads_;
    // A family of our own: the system may hold a font of the same name whose map was not cleaned.
    static int serial = 0;
    const QString family = QStringLiteral("Mirel PDF Sans %1").arg(++serial);

    PdfFonts found;
    std::optional<FontCandidate> regular;
    for (const FontCandidate &c : std::as_const(candidates_.regular)) {
        std::optional<fontface::FaceCollection> face = tryLoadFont(c, family, false);
        if (face && registerFace(*face, c.path)) {
            regular = c;
            found.regularPath = c.path;
            found.regularAlternates = alternateFamilies(*face);
            break;
        }
    }
    if (!regular) return std::nullopt;
    for (const FontCandidate &c : std::as_const(candidates_.bold)) {
        std::optional<fontface::FaceCollection> face = tryLoadFont(c, family, true);
        if (face && registerFace(*face, c.path)) {
            found.boldPath = c.path;
            found.boldAlternates = alternateFamilies(*face);
            break;
        }
    }
    if (found.boldPath.isEmpty()) {
        // The regular font marked bold, so bold text is drawn in it rather than emboldened.
        if (std::optional<fontface::FaceCollection> face = tryLoadFont(*regular, family, true);
            face && registerFace(*face, regular->path)) {
            found.boldPath = regular->path;
            found.boldAlternates = alternateFamilies(*face);
        }
    }
    found.family = family;
    fonts_ = found;
    return fonts_;
}

}  // namespace pdf
