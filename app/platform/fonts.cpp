#include "app/platform/fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <fontconfig/fontconfig.h>

namespace {

// Debian's fonts-wine puts Wine's Tahoma here, outside the directories that fontconfig reads.
constexpr char kWineFonts[] = "/usr/share/wine/fonts/";

bool Installed(const char* family) {
    // The families that are there, without fontconfig's aliases: with fonts-comic-neue,
    // fontconfig answers "Comic Sans MS" with Comic Neue, which is not the font itself.
    return QFontDatabase::families().contains(QString::fromUtf8(family), Qt::CaseInsensitive);
}

// The files of an installed family's upright faces, as fontconfig lists them.
QStringList UprightFilesOf(const char* family) {
    QStringList files;
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, FC_SLANT,
                                        FcTypeInteger, FC_SLANT_ROMAN, static_cast<char*>(nullptr));
    FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, static_cast<char*>(nullptr));
    if (FcFontSet* set = pattern && wanted ? FcFontList(nullptr, pattern, wanted) : nullptr) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                files << QString::fromUtf8(reinterpret_cast<const char*>(file));
        }
        FcFontSetDestroy(set);
    }
    if (wanted) FcObjectSetDestroy(wanted);
    if (pattern) FcPatternDestroy(pattern);
    files.sort();
    return files;
}

// Each file as a font of this program, with Windows' line spacing. A family loaded so
// replaces the same family's faces from fontconfig within this program.
void LoadForThisProgram(const QStringList& files) {
    for (const QString& path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            QFontDatabase::addApplicationFontFromData(WithWindowsLineSpacing(file.readAll()));
    }
}

// Whether the font file is one of Wine's (its OS/2 table's vendor is "Wine").
bool MadeByWine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray font = file.readAll();
    const auto u16 = [&font](qsizetype at) {
        return qFromBigEndian<quint16>(font.constData() + at);
    };
    const auto u32 = [&font](qsizetype at) {
        return qFromBigEndian<quint32>(font.constData() + at);
    };
    if (font.size() < 12) return false;
    const quint32 tables = u16(4);
    for (quint32 i = 0; i < tables && 12 + 16 * (i + 1) <= static_cast<quint32>(font.size()); ++i) {
        const quint32 record = 12 + 16 * i;
        if (std::memcmp(font.constData() + record, "OS/2", 4) != 0) continue;
        const quint32 offset = u32(record + 8);
        constexpr quint32 kVendor = 58;  // achVendID, four characters, in every version
        return offset + kVendor + 4 <= static_cast<quint32>(font.size()) &&
               std::memcmp(font.constData() + offset + kVendor, "Wine", 4) == 0;
    }
    return false;
}

quint32 TableChecksum(const QByteArray& font, quint32 offset, quint32 length) {
    quint32 sum = 0;
    for (quint32 at = 0; at < length; at += 4) {
        quint32 word = 0;
        for (quint32 b = 0; b < 4; ++b)
            word =
                (word << 8) | (at + b < length ? static_cast<quint8>(font[offset + at + b]) : 0u);
        sum += word;
    }
    return sum;
}

}  // namespace

QByteArray WithWindowsLineSpacing(QByteArray font) {
    // An sfnt file: a 12-byte header (version, number of tables, ...), then one 16-byte
    // record for each table (tag, checksum, offset, length), sorted by tag.
    const auto u16 = [&font](quint32 at) { return qFromBigEndian<quint16>(font.constData() + at); };
    const auto u32 = [&font](quint32 at) { return qFromBigEndian<quint32>(font.constData() + at); };
    constexpr quint32 kFsSelection = 62;  // within the OS/2 table, in every version of it
    constexpr quint16 kUseTypoMetrics = 0x80;
    const quint32 size = static_cast<quint32>(font.size());
    if (size < 12) return font;
    const quint32 version = u32(0);
    if (version != 0x00010000 && version != 0x4F54544F /* 'OTTO' */) return font;
    const quint32 tables = u16(4);
    if (size < 12 + 16 * tables) return font;
    for (quint32 i = 0; i < tables; ++i) {
        const quint32 record = 12 + 16 * i;
        char* tag = font.data() + record;
        if (std::memcmp(tag, "EBLC", 4) == 0 || std::memcmp(tag, "EBDT", 4) == 0) {
            // A lower-case last letter: unknown to every reader, and still in sorted order.
            tag[3] = static_cast<char>(tag[3] - 'A' + 'a');
            continue;
        }
        if (std::memcmp(tag, "OS/2", 4) != 0) continue;
        const quint32 offset = u32(record + 8), length = u32(record + 12);
        if (length < kFsSelection + 2 || offset > size || length > size - offset) continue;
        const quint16 fsSelection = u16(offset + kFsSelection);
        if (!(fsSelection & kUseTypoMetrics)) continue;
        qToBigEndian<quint16>(fsSelection & ~kUseTypoMetrics, font.data() + offset + kFsSelection);
        // The whole file's checksum in the head table is left as it was: no reader checks it.
        qToBigEndian<quint32>(TableChecksum(font, offset, length), font.data() + record + 4);
    }
    return font;
}

void KeepBoldFacesAsTheyAre() {
    // Qt thickens a face where bold is asked for and the face's tables do not say that it is
    // bold (QFontEngineFT's synthetic bold). A variable font's bold instance has the tables of
    // its regular one: Debian 13's Cantarell, a variable font alone, came out bold twice over,
    // with half as much ink again as its bold (app/tests/font_test.cpp). Every bold text of the
    // window is in a face with a bold of its own (the named fonts, their substitutes, DejaVu
    // where fontconfig falls back), so nothing here needs Qt's.
    if (std::getenv("QT_NO_SYNTHESIZED_BOLD") == nullptr)
        setenv("QT_NO_SYNTHESIZED_BOLD", "1", 1);  // NOLINT(concurrency-mt-unsafe): no thread yet
}

void ReadFontConfiguration() { FcInit(); }

void SubstituteMissingFonts() {
    // Tahoma: Wine's metric-compatible Tahoma, whose family is "Tahoma" itself. Debian
    // unstable's fonts-wine puts it where fontconfig reads, so that it is installed there, and
    // as fontconfig gives it, without Windows' line spacing (WithWindowsLineSpacing), it set the
    // labels 11 pixels high for the layout's 13. An installed Tahoma that is Wine's is loaded
    // for this program as the substitute is; any other is used as it is.
    if (Installed("Tahoma")) {
        const QStringList installed = UprightFilesOf("Tahoma");
        if (!installed.isEmpty() && std::all_of(installed.begin(), installed.end(), MadeByWine))
            LoadForThisProgram(installed);
    } else {
        LoadForThisProgram({QString::fromUtf8(kWineFonts) + "tahoma.ttf",
                            QString::fromUtf8(kWineFonts) + "tahomabd.ttf"});
    }

    // Comic Sans MS: Comic Neue, a close free relative with a real bold. It has no Cyrillic,
    // and the readout titles are Cyrillic: their letters come from Cantarell, named here
    // second so that fontconfig's own fallback never decides. Cantarell Bold has Comic Neue's
    // round, even strokes and bold weight, sets the two titles within a few pixels of their
    // stored widths, and stays inside Comic Neue's line, so the titles keep the readouts'
    // baseline in the 18-pixel status strip.
    if (!Installed("Comic Sans MS")) {
        LoadForThisProgram(UprightFilesOf("Comic Neue"));
        QFont::insertSubstitutions(QStringLiteral("Comic Sans MS"),
                                   {QStringLiteral("Comic Neue"), QStringLiteral("Cantarell")});
    }
}
