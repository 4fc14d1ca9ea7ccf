#include "utils/pdf/font_face.h"
#include "utils/pdf/font_locator.h"

#include <QChar>
#include <algorithm>

namespace pdf {

namespace {

// Unicode's default-ignorable code points: they have no glyph of their own, and a face that lacks
// one draws nothing less without it.
bool isDefaultIgnorable(char32_t c) {
    // Most text (Latin, CJK) lies between the ranges.
    if (c < 0x00AD || (c > 0x3164 && c < 0xFE00)) return false;
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    return std::any_of(std::begin(kRanges), std::end(kRanges),
                       [c](const auto &r) { return c >= r.first && c <= r.second; });
}

bool isSpaceOrControl(char32_t c) {
    return c < 0x20 || QChar::isSpace(c) || c == 0x2028 || c == 0x2029;
}

void appendUcs4(QString &out, char32_t c) {
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

std::optional<FaceChoice> choiceIn(const PdfFamily &f, char32_t c, bool bold) {
    if (!f.regular.draws(c)) return std::nullopt;
    if (bold && f.bold && f.bold->draws(c)) return FaceChoice{f.bold->familyFor(c), false};
    // Without a bold face that has it, the regular face draws it at its own weight: asked for bold,
    // the font database would pick the bold face of the family (which lacks it) or make one up.
    return FaceChoice{f.regular.familyFor(c), bold};
}

bool isCombiningMark(char32_t c) {
    // Asked of every character: Latin and the CJK ideographs, most of a report, hold no marks.
    if (c < 0x0300 || (c >= 0x3400 && c < 0xA000)) return false;
    const QChar::Category k = QChar::category(c);
    return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing;
}

bool drawsAll(const PdfFace &face, const char32_t *cluster, qsizetype length) {
    return std::all_of(cluster, cluster + length, [&](char32_t c) { return face.draws(c); });
}

// The letter in one face of the font: bold where its bold face has it all, else the regular face
// at its own weight. One family of the face's collection, so the marks sit on their letter.
std::optional<FaceChoice> clusterIn(const PdfFamily &f, const char32_t *cluster, qsizetype length, bool bold,
                                    bool overlayOnly) {
    if (overlayOnly && !f.regular.marksOverlay) return std::nullopt;
    auto oneFamily = [&](const PdfFace &face) {
        const QString family = face.familyFor(cluster[0]);
        return std::all_of(cluster, cluster + length, [&](char32_t c) { return face.familyFor(c) == family; });
    };
    if (bold && f.bold && drawsAll(*f.bold, cluster, length) && oneFamily(*f.bold))
        return FaceChoice{f.bold->familyFor(cluster[0]), false};
    if (drawsAll(f.regular, cluster, length) && oneFamily(f.regular))
        return FaceChoice{f.regular.familyFor(cluster[0]), bold};
    return std::nullopt;
}

// The length of the letter at `i`: the character and the combining marks after it.
qsizetype clusterLength(const std::u32string &text, qsizetype i) {
    qsizetype end = i + 1;
    if (isSpaceOrControl(text[i]) || isCombiningMark(text[i])) return 1;
    while (end < qsizetype(text.size()) && isCombiningMark(text[end])) ++end;
    return end - i;
}

}  // namespace

bool PdfFace::draws(char32_t c, const Range *&hint) const {
    if (hint && c >= hint->first && c <= hint->second) return true;
    if (!coverage) return false;
    const auto it =
        std::upper_bound(coverage->begin(), coverage->end(), c, [](char32_t v, const Range &r) { return v < r.first; });
    if (it == coverage->begin() || c > std::prev(it)->second) return false;
    hint = &*std::prev(it);
    return true;
}

bool PdfFace::hasAlternate(char32_t c) const {
    if (c <= 0xFFFF && alternateBits) return (*alternateBits)[c];
    return alternates.count(c) > 0;
}

bool PdfFonts::plainInMain(char32_t c, bool bold, MainHint &hint) const {
    if (isDefaultIgnorable(c)) return false;
    if (!bold) return main.regular.draws(c, hint.regular) && !main.regular.hasAlternate(c);
    return main.bold && main.bold->draws(c, hint.bold) && !main.bold->hasAlternate(c);
}

bool PdfFace::draws(char32_t c) const {
    if (!coverage) return false;
    const auto it = std::upper_bound(coverage->begin(), coverage->end(), c,
                                     [](char32_t v, const std::pair<char32_t, char32_t> &r) { return v < r.first; });
    return it != coverage->begin() && c <= std::prev(it)->second;
}

QString PdfFace::familyFor(char32_t c) const {
    if (!hasAlternate(c)) return family;
    const auto it = alternates.find(c);
    return it == alternates.end() ? family : it->second;
}

std::optional<FaceChoice> PdfFonts::faceFor(char32_t c, bool bold) const {
    if (std::optional<FaceChoice> choice = choiceIn(main, c, bold)) return choice;
    for (const PdfFamily &f : fallbacks)
        if (std::optional<FaceChoice> choice = choiceIn(f, c, bold)) return choice;
    return std::nullopt;
}

std::optional<FaceChoice> PdfFonts::faceForCluster(const char32_t *cluster, qsizetype length, bool bold) const {
    if (length <= 0) return std::nullopt;
    for (const bool overlayOnly : {true, false}) {
        if (std::optional<FaceChoice> choice = clusterIn(main, cluster, length, bold, overlayOnly)) return choice;
        for (const PdfFamily &f : fallbacks)
            if (std::optional<FaceChoice> choice = clusterIn(f, cluster, length, bold, overlayOnly)) return choice;
    }
    return std::nullopt;
}

const PdfFamily *PdfFonts::ownerOf(char32_t before) const {
    if (!before) return nullptr;
    if (main.regular.draws(before)) return &main;
    for (const PdfFamily &f : fallbacks)
        if (f.regular.draws(before)) return &f;
    return nullptr;
}

std::optional<FaceChoice> PdfFonts::faceFor(char32_t c, char32_t before, bool bold) const {
    if (!isDefaultIgnorable(c)) return faceFor(c, bold);
    const PdfFamily *owner = ownerOf(before);
    std::optional<FaceChoice> choice = owner ? choiceIn(*owner, c, bold) : std::nullopt;
    // One the text kept elsewhere: drawn invisibly by any face that has it, never as a missing glyph.
    return choice ? choice : faceFor(c, bold);
}

char32_t PdfFonts::ownerAfter(char32_t before, char32_t c) {
    if (isSpaceOrControl(c)) return 0;
    return isDefaultIgnorable(c) ? before : c;
}

char32_t PdfFonts::placeholder() const {
    for (const char32_t c : {char32_t(0xFFFD), char32_t(0x25A1)})
        if (draws(c)) return c;
    return U'?';
}

QString PdfFonts::shownText(const QString &text, int *missing, QList<char32_t> *missed) const {
    QString out;
    out.reserve(text.size());
    char32_t before = 0;
    std::u32string chars = text.toStdU32String();
    const PdfFace::Range *hint = nullptr;
    for (qsizetype i = 0; i < qsizetype(chars.size()); ++i) {
        if (const qsizetype length = clusterLength(chars, i); length > 1) {
            // The composed letter where a font has it whole: drawn by one glyph, it needs no mark
            // placed by the font.
            const std::u32string composed =
                QString::fromUcs4(chars.data() + i, length).normalized(QString::NormalizationForm_C).toStdU32String();
            if (qsizetype(composed.size()) < length && faceForCluster(composed.data(), composed.size(), false))
                chars.replace(i, length, composed);
        }
        const char32_t c = chars[i];
        if (main.regular.draws(c, hint) && !isDefaultIgnorable(c)) {
            appendUcs4(out, c);
            before = ownerAfter(before, c);
            continue;
        }
        const PdfFamily *owner = isDefaultIgnorable(c) ? ownerOf(before) : nullptr;
        if (isSpaceOrControl(c) || (isDefaultIgnorable(c) ? owner && choiceIn(*owner, c, false) : draws(c))) {
            appendUcs4(out, c);
        } else if (!isDefaultIgnorable(c)) {
            appendUcs4(out, placeholder());
            if (missing) ++*missing;
            if (missed && !missed->contains(c)) missed->append(c);
        }
        before = ownerAfter(before, c);
    }
    return out;
}

std::map<QString, std::shared_ptr<const std::map<char16_t, char32_t>>> PdfFonts::privateCodesByStem() const {
    std::map<QString, std::shared_ptr<const std::map<char16_t, char32_t>>> out;
    auto add = [&](const PdfFamily &f) {
        if (!f.privateCodes || f.privateCodes->empty()) return;
        for (const PdfFace *face : {&f.regular, f.bold ? &*f.bold : nullptr}) {
            if (!face) continue;
            out.emplace(fontface::postScriptStem(face->family), f.privateCodes);
            for (const auto &[c, family] : face->alternates)
                out.emplace(fontface::postScriptStem(family), f.privateCodes);
        }
    };
    add(main);
    for (const PdfFamily &f : fallbacks) add(f);
    return out;
}

}  // namespace pdf
