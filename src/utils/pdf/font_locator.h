#pragma once

// The Chinese fonts of the PDF export: the Windows fonts first, else Noto Sans CJK. They are
// located, read and registered on first use and kept for the life of the process, so later
// exports read nothing from disk.

#include <QList>
#include <QString>
#include <map>
#include <optional>

namespace pdf {

struct FontCandidate {
    QString path;
    QString preferredFamily;  // the face to take from a collection; empty: the first
};

struct FontCandidates {
    QList<FontCandidate> regular;  // the first that loads is the regular face
    QList<FontCandidate> bold;     // likewise the bold face; none: the regular font serves as bold
};

// "C:/Windows/Fonts/Deng.ttf" then "C:/Windows/Fonts/simhei.ttf" (bold: "Dengb.ttf", "simhei.ttf"),
// then Noto Sans CJK SC where it is installed.
FontCandidates defaultFontCandidates();

// One registered family with a regular and a bold face, and the further families of the faces
// that draw the characters the family's faces would name as others (see font_face.h).
struct PdfFonts {
    QString family;
    QString regularPath;
    QString boldPath;                                               // the regular font's path when it serves as bold
    std::map<char32_t, QString> regularAlternates, boldAlternates;  // character → family

    // The family that draws `c` so that it reads back as itself.
    QString familyFor(char32_t c, bool bold) const;
    // Whether a further face draws `c` (the first face may name it as another, or leave it out).
    bool hasAlternate(char32_t c) const { return regularAlternates.count(c) > 0; }
};

class FontLocator {
public:
    explicit FontLocator(FontCandidates candidates = defaultFontCandidates());

    // Located and loaded on the first call (with a warning for each candidate that fails); later
    // calls give the same answer without touching the disk. None: no regular font could be loaded.
    std::optional<PdfFonts> fonts();
    int loadCount() const { return loads_; }

    static FontLocator &shared();

private:
    FontCandidates candidates_;
    std::optional<PdfFonts> fonts_;
    bool done_ = false;
    int loads_ = 0;
};

}  // namespace pdf
