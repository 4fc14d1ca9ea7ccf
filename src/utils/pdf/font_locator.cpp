#include "utils/pdf/font_locator.h"

#include "utils/logger.h"
#include "utils/pdf/font_face.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QStandardPaths>
#include <atomic>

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
std::optional<fontface::FaceCollection> tryLoadFont(const FontCandidate &c, const QString &family, bool bold,
                                                    std::map<char32_t, char16_t> &privateCodes) {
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
    std::optional<fontface::FaceCollection> face =
        fontface::faceCollection(data, index, family, bold, &error, &privateCodes);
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

// The private-use codes of the faces of one font (font_face.h), both ways.
struct PrivateCodes {
    std::map<char32_t, char16_t> byCharacter;
    std::map<char16_t, char32_t> byCode;
    std::shared_ptr<const std::map<char16_t, char32_t>> table() const {
        return std::make_shared<const std::map<char16_t, char32_t>>(byCode);
    }
};

// Whether the marks of the registered `family` are drawn left of their origin, over the letter
// before them (as unshaped text places them).
bool marksOverlay(const QString &family) {
    QFont font(family);
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setPixelSize(100);
    const QRawFont raw = QRawFont::fromFont(font);
    for (const char16_t mark : {u'\u0301', u'\u0300', u'\u030C'}) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString(QChar(mark)));
        if (glyphs.isEmpty() || glyphs[0] == 0) continue;
        return raw.boundingRect(glyphs[0]).center().x() < 0;
    }
    return true;
}

// The candidate read and registered as one face of `family`; none after a warning.
std::optional<PdfFace> loadFace(const FontCandidate &c, const QString &family, bool bold, PrivateCodes &codes) {
    std::optional<fontface::FaceCollection> faces = tryLoadFont(c, family, bold, codes.byCharacter);
    if (!faces || !registerFace(*faces, c.path)) return std::nullopt;
    codes.byCode.insert(faces->privateCodes.begin(), faces->privateCodes.end());
    PdfFace face;
    face.family = family;
    face.coverage = std::make_shared<const std::vector<std::pair<char32_t, char32_t>>>(std::move(faces->coverage));
    auto bits = std::make_shared<std::vector<bool>>(0x10000, false);
    for (const auto &[ch, k] : faces->alternates) {
        face.alternates.emplace(ch, faces->families.value(k));
        if (ch <= 0xFFFF) (*bits)[ch] = true;
    }
    face.alternateBits = std::move(bits);
    face.marksOverlay = marksOverlay(family);
    return face;
}

// Families of our own: the system may hold a font of the same name whose map was not cleaned. They
// hold letters, digits and spaces only, so the PDF writer's name for each face leads back to it.
QString freshFamily(const char *kind) {
    static std::atomic<int> serial = 0;
    return QStringLiteral("Mirel PDF %1 %2").arg(QLatin1String(kind)).arg(++serial);
}

std::optional<PdfFamily> loadFallback(const FallbackCandidate &c) {
    if (!QFileInfo::exists(c.path)) {
        Logger::w(kFontLocatorTag, QStringLiteral("备用字体不存在: ") + c.path);
        return std::nullopt;
    }
    const QString family = freshFamily("Fallback");
    PrivateCodes codes;
    std::optional<PdfFace> regular = loadFace({c.path, {}}, family, false, codes);
    if (!regular) return std::nullopt;
    PdfFamily f;
    f.path = c.path;
    f.regular = std::move(*regular);
    if (!c.boldPath.isEmpty() && QFileInfo::exists(c.boldPath)) {
        f.bold = loadFace({c.boldPath, {}}, family, true, codes);
        if (f.bold) f.boldPath = c.boldPath;
    }
    f.privateCodes = codes.table();
    return f;
}

}  // namespace

FontCandidates defaultFontCandidates() {
    const QString noto = QStringLiteral("Noto Sans CJK SC");
    FontCandidates c;
#ifdef Q_OS_WIN
    // Elsewhere the Windows folder never exists: looking there would only log a warning per face.
    c.regular = {{QStringLiteral("C:/Windows/Fonts/Deng.ttf"), {}},
                 {QStringLiteral("C:/Windows/Fonts/simhei.ttf"), {}}};
    c.bold = {{QStringLiteral("C:/Windows/Fonts/Dengb.ttf"), {}}, {QStringLiteral("C:/Windows/Fonts/simhei.ttf"), {}}};
#endif
    c.regular.append({notoPath(false), noto});
    c.bold.append({notoPath(true), noto});
#ifdef Q_OS_WIN
    c.fallbacks = {{QStringLiteral("C:/Windows/Fonts/segoeui.ttf"), QStringLiteral("C:/Windows/Fonts/segoeuib.ttf")},
                   {QStringLiteral("C:/Windows/Fonts/seguisym.ttf"), {}},
                   {QStringLiteral("C:/Windows/Fonts/seguiemj.ttf"), {}}};
#else
    c.fallbacks = {{QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                    QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")},
                   {QStringLiteral("/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"), {}}};
#endif
    return c;
}

FontLocator::FontLocator(FontCandidates candidates) : candidates_(std::move(candidates)) {}

FontLocator &FontLocator::shared() {
    static FontLocator locator;
    return locator;
}

std::optional<PdfFonts> FontLocator::fonts() {
    const std::lock_guard lock(mutex_);
    if (done_) return fonts_;
    done_ = true;
    ++loads_;
    fonts_ = load();
    return fonts_;
}

int FontLocator::loadCount() const {
    const std::lock_guard lock(mutex_);
    return loads_;
}

std::optional<PdfFonts> FontLocator::load() {
    const QString family = freshFamily("Sans");

    PdfFonts found;
    PrivateCodes codes;
    std::optional<FontCandidate> regular;
    for (const FontCandidate &c : std::as_const(candidates_.regular)) {
        if (std::optional<PdfFace> face = loadFace(c, family, false, codes)) {
            regular = c;
            found.regularPath = c.path;
            found.main.regular = std::move(*face);
            break;
        }
    }
    if (!regular) return std::nullopt;
    for (const FontCandidate &c : std::as_const(candidates_.bold)) {
        if (std::optional<PdfFace> face = loadFace(c, family, true, codes)) {
            found.boldPath = c.path;
            found.main.bold = std::move(*face);
            break;
        }
    }
    if (found.boldPath.isEmpty()) {
        // The regular font marked bold, so bold text is drawn in it rather than emboldened.
        if (std::optional<PdfFace> face = loadFace(*regular, family, true, codes)) {
            found.boldPath = regular->path;
            found.main.bold = std::move(*face);
        }
    }
    found.family = family;
    found.main.path = found.regularPath;
    found.main.boldPath = found.boldPath;
    found.main.privateCodes = codes.table();
    for (const FallbackCandidate &c : std::as_const(candidates_.fallbacks))
        if (std::optional<PdfFamily> f = loadFallback(c)) found.fallbacks.append(std::move(*f));
    return found;
}

}  // namespace pdf
