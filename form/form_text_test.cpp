#include "form/form_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

const char* const Sample = R"(object Form1: TForm1
  Caption = 'It''s «here»'
  Left = -7
  OnCreate = FormCreate
  object Panel1: TPanel
    Font.Style = [fsBold, fsItalic]
    object Label1: TLabel
      Font.Style = []
    end
  end
  object Timer1: TTimer
    Interval = 40
  end
end
)";

TEST(FormText, ReadsObjectsAndPropertiesInTheirStoredOrder) {
    const FormObject form = ParseFormText(Sample);
    EXPECT_EQ(form.name, "Form1");
    EXPECT_EQ(form.className, "TForm1");
    ASSERT_EQ(form.properties.size(), 3u);
    EXPECT_EQ(form.properties[0].first, "Caption");
    EXPECT_EQ(form.String("Caption"), "It's «here»");
    EXPECT_EQ(form.Integer("Left"), -7);
    EXPECT_EQ(form.properties[2].second.kind, FormValue::Identifier);
    EXPECT_EQ(form.properties[2].second.text, "FormCreate");

    ASSERT_EQ(form.children.size(), 2u);
    EXPECT_EQ(form.children[0].name, "Panel1");
    EXPECT_EQ(form.children[1].className, "TTimer");
    const FormValue* style = form.children[0].Property("Font.Style");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->set, (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_TRUE(form.Find("Label1")->Property("Font.Style")->set.empty());
    EXPECT_EQ(form.Find("Timer1")->Integer("Interval"), 40);
    EXPECT_EQ(form.Find("Form1"), &form);
    EXPECT_EQ(form.Find("Label2"), nullptr);
}

TEST(FormText, AMissingOrMistypedPropertyIsAnErrorNamingIt) {
    const FormObject form = ParseFormText(Sample);
    EXPECT_EQ(form.Property("Top"), nullptr);
    EXPECT_THROW(form.Integer("Top"), FormDescriptionError);
    EXPECT_THROW(form.Integer("Caption"), FormDescriptionError);
    try {
        form.String("Left");
        FAIL() << "a number read as a text";
    } catch (const FormDescriptionError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "form description, Form1: Left is not stored as a quoted text");
    }
}

struct BrokenText {
    const char* name;
    const char* text;
    const char* message;
};

// The case's name in test listings, which are stable across runs.
void PrintTo(const BrokenText& c, std::ostream* out) { *out << c.name; }

class FormTextErrors : public ::testing::TestWithParam<BrokenText> {};

TEST_P(FormTextErrors, SayWhatWasExpectedOnWhichLine) {
    try {
        ParseFormText(GetParam().text);
        FAIL() << "no error for: " << GetParam().text;
    } catch (const FormDescriptionError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormTextErrors,
    ::testing::Values(BrokenText{"Empty", "", "form description, line 1: expected a name"},
                      BrokenText{"NotAnObject", "thing Form1: TForm1\nend\n",
                                 "form description, line 1: expected 'object'"},
                      BrokenText{"NoColon", "object Form1 TForm1\nend\n",
                                 "form description, line 1: expected ':'"},
                      BrokenText{"NoEquals", "object Form1: TForm1\n  Left 0\nend\n",
                                 "form description, line 2: expected '='"},
                      BrokenText{"UnendedString", "object Form1: TForm1\n  Caption = 'open\nend\n",
                                 "form description, line 2: expected the end of a quoted string"},
                      BrokenText{"LoneMinus", "object Form1: TForm1\n  Left = -\nend\n",
                                 "form description, line 2: expected a number"},
                      BrokenText{"UnendedSet", "object Form1: TForm1\n  Font.Style = [fsBold\n",
                                 "form description, line 3: expected ']'"},
                      BrokenText{"NoEnd", "object Form1: TForm1\n  Left = 0\n",
                                 "form description, line 3: expected a name"},
                      BrokenText{"TextAfterTheEnd", "object Form1: TForm1\nend\nobject\n",
                                 "form description, line 3: expected the end of the description"}),
    [](const ::testing::TestParamInfo<BrokenText>& info) { return info.param.name; });

TEST(FormText, TheStoredMainFormReadsWithAllItsComponents) {
    const FormObject form = ReadFormFile(ORBITVIEW_FORM_FILE);
    EXPECT_EQ(form.className, "TForm1");
    int components = 0;
    auto count = [&](auto&& self, const FormObject& o) -> void {
        for (const FormObject& child : o.children) {
            ++components;
            self(self, child);
        }
    };
    count(count, form);
    EXPECT_EQ(components, 26);
    EXPECT_THROW(ReadFormFile(ORBITVIEW_FORM_FILE ".missing"), FormDescriptionError);
}

}  // namespace
