#include "client/visibletext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct VisibleCase {
    const char* name;
    std::string text;
    std::string shown;
};

void PrintTo(const VisibleCase& c, std::ostream* out) { *out << c.name; }

class VisibleText : public testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleText, EscapesWhatATerminalWouldObeyAndKeepsTheRest) {
    EXPECT_EQ(tessarix::text::visible(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VisibleText,
    testing::Values(
        VisibleCase{"Plain", "Vandrel X2 (workshop) \\ \"q\"", "Vandrel X2 (workshop) \\ \"q\""},
        VisibleCase{"Utf8", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xA8 \xC2\xA0", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xA8 \xC2\xA0"},
        VisibleCase{"ClearScreen", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
        VisibleCase{"Retitle", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        VisibleCase{"LineBreaksAndTab", "a\nb\rc\td", "a\\nb\\rc\\td"},
        VisibleCase{"NulAndDel", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        VisibleCase{"C1", "\xC2\x9B" "31m \xC2\x80 \xC2\x9F", "\\u009b31m \\u0080 \\u009f"},
        VisibleCase{"RawC1Byte", "\x9B" "2J", "\\x9b2J"},
        VisibleCase{"InvalidUtf8", "\xC3\x28 \xED\xA0\x80 \xE2\x82", "\\xc3( \\xed\\xa0\\x80 \\xe2\\x82"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
