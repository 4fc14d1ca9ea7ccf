#pragma once

// The fonts of the PDF export: the Chinese font (the Windows fonts first, else Noto Sans CJK) and
// the fallback faces that draw what it lacks (accented Latin, Greek and Cyrillic, symbols, dingbats,
// emoji). They are located, read and registered on first use and kept for the life of the process,
// so later exports read nothing from disk.

#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pdf {

struct FontCandidate {
    QString path;
    QString preferredFamily;  // the face to take from a collection; empty: the first
};

// A fallback face, with the file of its bold weight where there is one.
struct FallbackCandidate {
    QString path;
    QString boldPath;  // empty: bold text is drawn in the regular face
};

struct FontCandidates {
    QList<FontCandidate> regular;        // the first that loads is the regular face
    QList<FontCandidate> bold;           // likewise the bold face; none: the regular font serves as bold
    QList<FallbackCandidate> fallbacks;  // each one that loads, in this order
};

// On Windows "C:/Windows/Fonts/Deng.ttf" then "C:/Windows/Fonts/simhei.ttf" (bold: "Dengb.ttf",
// "simhei.ttf"); then, and elsewhere only, Noto Sans CJK SC where it is installed. Fallbacks: on Windows the system's
// Segoe UI, Segoe UI Symbol and Segoe UI Emoji; elsewhere DejaVu Sans and Symbola (Debian's fonts-dejavu-core and
// fonts-symbola), outline faces the PDF writer embeds with their glyphs (a colour emoji face would
// be embedded without its pictures).
FontCandidates defaultFontCandidates();

// One registered face collection (see font_face.h): the characters it draws and the further
// families that draw the characters its first face would name as others.
struct PdfFace {
    QString family;
    std::shared_ptr<const std::vector<std::pair<char32_t, char32_t>>> coverage;
    std::map<char32_t, QString> alternates;  // character → family
    // Its combining marks sit over the letter before them by themselves (drawn left of their
    // origin); a face that leaves their place to its positioning tables draws them further on.
    bool marksOverlay = true;

    // The BMP characters that have an alternate family, one bit each: most text has none, and
    // asks without a search.
    std::shared_ptr<const std::vector<bool>> alternateBits;

    using Range = std::pair<char32_t, char32_t>;
    bool draws(char32_t c) const;
    // The same, trying first the range of the coverage found last (`hint`, updated): a run of
    // text mostly stays within one.
    bool draws(char32_t c, const Range *&hint) const;
    bool hasAlternate(char32_t c) const;
    // The family that draws `c` so that it reads back as itself.
    QString familyFor(char32_t c) const;
};

// A font of the export with its regular and bold faces, and the private-use codes its faces give
// characters above U+FFFF (code → character), for the text layer.
struct PdfFamily {
    QString path, boldPath;
    PdfFace regular;
    std::optional<PdfFace> bold;  // none: bold text of this font is drawn in the regular face
    std::shared_ptr<const std::map<char16_t, char32_t>> privateCodes;
};

// What draws one character: a family, and whether its text must be set in the regular weight (the
// font has no bold face, or its bold face lacks the character).
struct FaceChoice {
    QString family;
    bool regularWeight = false;
};

// The Chinese font (one registered family with a regular and a bold face) and the fallbacks.
struct PdfFonts {
    QString family;
    QString regularPath;
    QString boldPath;  // the regular font's path when it serves as bold
    PdfFamily main;
    QList<PdfFamily> fallbacks;

    // The face that draws `c` in text of the given weight: the Chinese font where it has the
    // character, else the first fallback that has it; none when no face has it.
    std::optional<FaceChoice> faceFor(char32_t c, bool bold) const;
    // The face for `c` where it follows `before` in one text: an invisible format character
    // (a variation selector, a joiner) stays in the font of the character it belongs to where that
    // font has it (else any face that has it draws it, unseen).
    std::optional<FaceChoice> faceFor(char32_t c, char32_t before, bool bold) const;
    // The face for a letter written as a base character and its combining marks: the first font
    // that has them all and whose marks sit over their letter, else the first that has them all
    // (at the text's weight where it can), else none.
    std::optional<FaceChoice> faceForCluster(const char32_t *cluster, qsizetype length, bool bold) const;
    bool draws(char32_t c) const { return faceFor(c, false).has_value(); }
    // Whether the Chinese font draws `c` in its own family at the text's weight, so that nothing
    // is to choose (most of a report); `hint` keeps the ranges found last, one per weight.
    struct MainHint {
        const PdfFace::Range *regular = nullptr, *bold = nullptr;
    };
    bool plainInMain(char32_t c, bool bold, MainHint &hint) const;
    // `text` as the pages show it: a character that no face draws becomes the placeholder (counted
    // in `missing`), an invisible format character that the face of its character lacks is left
    // out, white space and line breaks stay. A base letter with combining marks is precomposed
    // where a font has the composed letter whole.
    QString shownText(const QString &text, int *missing = nullptr, QList<char32_t> *missed = nullptr) const;
    // What an invisible format character after `c` belongs to, where `before` is what one at `c`
    // would: `c` itself, nothing after white space, and `before` after another format character.
    static char32_t ownerAfter(char32_t before, char32_t c);
    // The font that draws `before`; none for nothing or a character no face draws.
    const PdfFamily *ownerOf(char32_t before) const;
    // U+FFFD where a face draws it, else a white square, else "?".
    char32_t placeholder() const;
    // The stems of the PostScript names of every registered face (font_face.h) → the private codes
    // of its font.
    std::map<QString, std::shared_ptr<const std::map<char16_t, char32_t>>> privateCodesByStem() const;
};

class FontLocator {
public:
    explicit FontLocator(FontCandidates candidates = defaultFontCandidates());

    // Located and loaded on the first call (with a warning for each candidate that fails); later
    // calls give the same answer without touching the disk. None: no regular font could be loaded.
    // A fallback that cannot be loaded is left out after a warning. Any thread may call it (the
    // font database is thread-safe); a second caller meanwhile waits for the first one's answer.
    std::optional<PdfFonts> fonts();
    int loadCount() const;

    static FontLocator &shared();

private:
    std::optional<PdfFonts> load();

    FontCandidates candidates_;
    mutable std::mutex mutex_;
    std::optional<PdfFonts> fonts_;
    bool done_ = false;
    int loads_ = 0;
};

}  // namespace pdf
