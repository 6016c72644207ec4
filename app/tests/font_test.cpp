// The window's texts in the fonts that its stored description names, or in their
// substitutes: the shown sizes against the stored ones, the rendered families, and bold
// wherever bold is asked for, in the weight of the bold face itself.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <QWindow>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/platform/fonts.h"
#include "app/tests/fixtures/window/fake_render.h"
#include "app/tests/fixtures/window/gui_test_support.h"
#include "form/form_text.h"

namespace {

// ---- The line-spacing flag in font data ---------------------------------------------------

// A font file of the given version with one table record for a table of the given tag and
// length, placed at the given offset (by default right after the record).
QByteArray SfntWith(quint32 version, const char* tag, quint32 length, quint16 fsSelection,
                    qint64 offset = -1) {
    const quint32 at = offset < 0 ? 12 + 16 : static_cast<quint32>(offset);
    QByteArray font(12 + 16 + 96, '\0');
    qToBigEndian<quint32>(version, font.data());
    qToBigEndian<quint16>(1, font.data() + 4);
    std::memcpy(font.data() + 12, tag, 4);
    qToBigEndian<quint32>(at, font.data() + 12 + 8);
    qToBigEndian<quint32>(length, font.data() + 12 + 12);
    if (at + 64 <= static_cast<quint32>(font.size()))
        qToBigEndian<quint16>(fsSelection, font.data() + at + 62);
    return font;
}

quint16 FsSelectionOf(const QByteArray& font) {
    return qFromBigEndian<quint16>(font.constData() + 28 + 62);
}
quint32 RecordedChecksumOf(const QByteArray& font) {
    return qFromBigEndian<quint32>(font.constData() + 12 + 4);
}

TEST(FontData, TheTypoMetricsFlagIsClearedAndTheTableChecksumRenewed) {
    for (quint32 version : {0x00010000u, 0x4F54544Fu /* OTTO */}) {
        const QByteArray font = WithWindowsLineSpacing(SfntWith(version, "OS/2", 78, 0xC0));
        EXPECT_EQ(FsSelectionOf(font), 0x40) << "the other bits stay";
        // The table is zero but for fsSelection 0x0040, in the low half of its 16th word.
        EXPECT_EQ(RecordedChecksumOf(font), 0x40u);
    }
}

TEST(FontData, BitmapStrikesAreHiddenAndTheOutlinesKept) {
    for (const char* tag : {"EBLC", "EBDT"}) {
        const QByteArray font = WithWindowsLineSpacing(SfntWith(0x00010000, tag, 78, 0xC0));
        EXPECT_EQ(font.mid(12, 4).toStdString(), std::string(tag, 3) + char(tag[3] - 'A' + 'a'));
        EXPECT_EQ(font.mid(16), SfntWith(0x00010000, tag, 78, 0xC0).mid(16))
            << "nothing else changes";
    }
    const QByteArray outlines = SfntWith(0x00010000, "glyf", 78, 0xC0);
    EXPECT_EQ(WithWindowsLineSpacing(outlines), outlines);
}

TEST(FontData, DataThatIsNoFitIsLeftAlone) {
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"no flag to clear", SfntWith(0x00010000, "OS/2", 78, 0x40)},
        {"no OS/2 table", SfntWith(0x00010000, "head", 78, 0xC0)},
        {"an OS/2 table too short for fsSelection", SfntWith(0x00010000, "OS/2", 63, 0xC0)},
        {"an OS/2 table past the end", SfntWith(0x00010000, "OS/2", 78, 0xC0, 100)},
        {"an OS/2 table whose end wraps around",
         SfntWith(0x00010000, "OS/2", 0xFFFFFFF0u, 0xC0, 40)},
        {"not a font", QByteArray("just some text, long enough for a header")},
        {"a header without its records", SfntWith(0x00010000, "OS/2", 78, 0xC0).left(20)},
        {"nothing", QByteArray()},
    };
    for (const auto& c : cases) EXPECT_EQ(WithWindowsLineSpacing(c.data), c.data) << c.what;
}

// ---- The window as it is shown -------------------------------------------------------------

// A stored font, with what the form gives the controls that store none.
struct StoredFont {
    std::string name;
    bool bold = false;
};

StoredFont FontOf(const FormObject& object, StoredFont inherited) {
    if (const FormValue* name = object.Property("Font.Name")) inherited.name = name->text;
    if (const FormValue* style = object.Property("Font.Style")) {
        inherited.bold = false;
        for (const std::string& s : style->set) inherited.bold |= s == "fsBold";
    }
    return inherited;
}

bool HasCyrillic(const QString& text) {
    for (QChar c : text)
        if (c.script() == QChar::Script_Cyrillic) return true;
    return false;
}

// The family that a stored name comes out in: the font itself where it is installed, else
// its substitute.
QString ExpectedFamily(const std::string& stored) {
    QString name = QString::fromStdString(stored);
    if (name == "Comic Sans MS" && !QFontDatabase::families().contains(name, Qt::CaseInsensitive))
        return QStringLiteral("Comic Neue");
    return name;
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeRender.Reset();
        form = MakeForm1();
        form->Timer1->SetEnabled(false);
        form->Timer2->SetEnabled(false);
        ASSERT_TRUE(ShowAndWaitUntilExposed(*form));
    }
    void TearDown() override {
        form.reset();
        Form1 = nullptr;
    }
    std::unique_ptr<TForm1> form;
};

// One row for every label and button of the description.
struct Shown {
    std::string name, caption, storedFont;
    bool bold = false;
    bool button = false;
    QRect stored, shown;
    QString family;  // QFontInfo
    std::vector<QRawFont> runs;
};

std::vector<Shown> ShownTexts(TForm1* form) {
    const FormObject description = ReadFormFile(ORBITVIEW_FORM_FILE);
    std::vector<Shown> rows;
    auto walk = [&](auto&& self, const FormObject& object, StoredFont font) -> void {
        font = FontOf(object, font);
        if (object.className == "TLabel" || object.className == "TButton") {
            auto* widget = form->findChild<QWidget*>(QString::fromStdString(object.name));
            Shown row;
            row.name = object.name;
            row.button = object.className == "TButton";
            const FormValue* caption = object.Property("Caption");
            row.caption = caption ? caption->text : "";
            row.storedFont = font.name;
            row.bold = font.bold;
            row.stored = QRect(object.Integer("Left"), object.Integer("Top"),
                               object.Integer("Width"), object.Integer("Height"));
            if (widget) {
                row.shown = widget->geometry();
                row.family = QFontInfo(widget->font()).family();
                QTextLayout layout(QString::fromStdString(row.caption), widget->font());
                layout.beginLayout();
                layout.createLine();
                layout.endLayout();
                for (const QGlyphRun& run : layout.glyphRuns()) row.runs.push_back(run.rawFont());
            }
            rows.push_back(row);
        }
        for (const FormObject& child : object.children) self(self, child, font);
    };
    walk(walk, description, StoredFont{});
    return rows;
}

TEST_F(FontTest, EveryTextIsShownNearItsStoredSizeInTheNamedFontOrItsSubstitute) {
    const std::vector<Shown> rows = ShownTexts(form.get());
    ASSERT_EQ(rows.size(), 21u) << "9 labels and 12 buttons";
    std::printf("%-9s %-22s %-14s %-10s %-10s %s\n", "", "caption", "stored font", "stored",
                "shown", "rendered in");
    for (const Shown& row : rows) {
        SCOPED_TRACE(row.name + " \"" + row.caption + "\"");
        std::string families;
        for (const QRawFont& raw : row.runs)
            families += (families.empty() ? "" : " + ") + raw.familyName().toStdString() + " " +
                        raw.styleName().toStdString();
        std::printf("%-9s %-22s %-14s %3dx%-6d %3dx%-6d %s\n", row.name.c_str(),
                    ("\"" + row.caption + "\"").c_str(),
                    (row.storedFont + (row.bold ? " bold" : "")).c_str(), row.stored.width(),
                    row.stored.height(), row.shown.width(), row.shown.height(), families.c_str());

        EXPECT_EQ(row.family.toStdString(), ExpectedFamily(row.storedFont).toStdString());
        for (const QRawFont& raw : row.runs) {
            // A real bold face where bold is asked for, a regular one elsewhere; the
            // letters that the named font lacks come from the fallback, bold too.
            EXPECT_EQ(raw.weight() >= QFont::Bold, row.bold)
                << raw.familyName().toStdString() << " " << raw.weight();
            EXPECT_EQ(raw.style(), QFont::StyleNormal);
        }

        EXPECT_EQ(row.shown.topLeft(), row.stored.topLeft());
        if (row.button) {
            EXPECT_EQ(row.shown.size(), row.stored.size());
            continue;
        }
        if (row.caption.empty()) continue;  // the readouts, whose stored size is that of no text
        if (row.storedFont == "Tahoma") {
            EXPECT_NEAR(row.shown.width(), row.stored.width(), 1);
            EXPECT_NEAR(row.shown.height(), row.stored.height(), 1);
        } else {
            EXPECT_NEAR(row.shown.width(), row.stored.width(), 0.1 * row.stored.width());
            EXPECT_NEAR(row.shown.height(), row.stored.height(), 0.1 * row.stored.height());
        }
    }
}

TEST_F(FontTest, CyrillicTitlesTakeTheChosenBoldFallbackNotFontconfigs) {
    if (QFontDatabase::families().contains("Comic Sans MS", Qt::CaseInsensitive))
        GTEST_SKIP() << "Comic Sans MS is installed and has its own Cyrillic";
    for (TLabel* label : {form->Label6, form->Label7}) {
        SCOPED_TRACE(label->objectName().toStdString());
        QTextLayout layout(label->text(), label->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int cyrillicRuns = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QString family = run.rawFont().familyName();
            // The title is Cyrillic letters, a space and a colon: the run that is not in
            // Comic Neue carries the letters.
            if (family.compare("Comic Neue", Qt::CaseInsensitive) == 0) continue;
            ++cyrillicRuns;
            EXPECT_EQ(family.toStdString(), "Cantarell");
            EXPECT_EQ(run.rawFont().styleName().toStdString(), "Bold");
        }
        EXPECT_EQ(cyrillicRuns, 1);
        EXPECT_TRUE(HasCyrillic(label->text()));
    }
}

// The coverage of a glyph's picture, summed: how much ink it puts down.
double InkOf(const QImage& alpha) {
    double ink = 0;
    for (int y = 0; y < alpha.height(); ++y)
        for (int x = 0; x < alpha.width(); ++x)
            ink += alpha.format() == QImage::Format_Indexed8 ? alpha.pixelIndex(x, y)
                                                             : qAlpha(alpha.pixel(x, y));
    return ink / 255;
}

// The ink of these glyphs as FreeType itself draws them, unhinted, at this pixel size, from the
// bold face that fontconfig gives for the family (a bold file, or a variable font's bold
// instance); -1 where fontconfig has no face of that family.
double FreeTypeInkInBold(const QString& family, const QList<quint32>& glyphs, double pixelSize) {
    FcPattern* pattern = FcPatternBuild(
        nullptr, FC_FAMILY, FcTypeString, family.toUtf8().constData(), FC_WEIGHT, FcTypeInteger,
        FC_WEIGHT_BOLD, FC_SLANT, FcTypeInteger, FC_SLANT_ROMAN, static_cast<char*>(nullptr));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return -1;
    FcChar8* matched = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    double ink = -1;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch &&
        family.compare(QString::fromUtf8(reinterpret_cast<const char*>(matched)),
                       Qt::CaseInsensitive) == 0 &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch &&
        FT_Init_FreeType(&library) == 0 &&
        FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) == 0 &&
        FT_Set_Char_Size(face, 0, std::lround(pixelSize * 64), 72, 72) == 0) {
        ink = 0;
        for (quint32 glyph : glyphs) {
            if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
                return -1;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            for (unsigned y = 0; y < bitmap.rows; ++y)
                for (unsigned x = 0; x < bitmap.width; ++x)
                    ink += bitmap.buffer[y * bitmap.pitch + x] / 255.0;
        }
    }
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    FcPatternDestroy(match);
    return ink;
}

// Qt thickens a face itself where bold is asked for and the face does not say it is bold. A
// variable font's bold instance does not say so (its tables are those of the regular one), and
// came out thickened twice: Debian 13's Cantarell is one. Qt's own pictures of a face put down
// about a sixth more ink than FreeType's plain ones at these sizes (1.16 to 1.19 for Comic Neue
// Bold and Cantarell Bold, static or variable); thickened, Cantarell Bold put down half as much
// again (1.52 to 1.54).
TEST_F(FontTest, BoldTextPutsDownTheInkOfItsBoldFaceNotMore) {
    int compared = 0;
    for (const Shown& row : ShownTexts(form.get())) {
        if (!row.bold || row.caption.empty()) continue;
        auto* widget = form->findChild<QWidget*>(QString::fromStdString(row.name));
        ASSERT_NE(widget, nullptr) << row.name;
        QTextLayout layout(QString::fromStdString(row.caption), widget->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            SCOPED_TRACE(row.name + " in " + raw.familyName().toStdString() + " " +
                         raw.styleName().toStdString());
            const double own =
                FreeTypeInkInBold(raw.familyName(), run.glyphIndexes(), raw.pixelSize());
            // Loaded by the program itself from a bold file, or too few letters to weigh (a
            // space and a colon).
            if (own < 0 || run.glyphIndexes().size() < 3) continue;
            double shown = 0;
            for (quint32 glyph : run.glyphIndexes())
                shown += InkOf(raw.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing));
            EXPECT_LT(shown / own, 1.3) << "ink " << shown << " where the face has " << own;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0) << "no bold text in a face that fontconfig names";
}

}  // namespace
