// The window's texts in the fonts that its stored description names, or in their
// substitutes: the shown sizes against the stored ones, the rendered families, and bold
// wherever bold is asked for.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QWindow>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/fonts.h"
#include "app/form_text.h"
#include "app/tests/fake_render.h"
#include "app/tests/gui_test_support.h"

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

}  // namespace
