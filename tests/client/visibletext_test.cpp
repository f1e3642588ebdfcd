/*
 * Runs byte strings through tessarix::text::visible and compares the whole result with the
 * expected text. Each row of the table is one case, carried as a test parameter into a single test
 * body, so a new rule needs only a new row. Rows of escaped input sit beside rows that must come
 * back unchanged.
 */
#include "client/visibletext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct VisibleCase {
    const char* name;
    std::string text;
    std::string shown;
};

// GoogleTest finds this overload by argument type. Without it, a failing case would print the
// struct's raw bytes.
void PrintTo(const VisibleCase& c, std::ostream* out) { *out << c.name; }

class VisibleText : public testing::TestWithParam<VisibleCase> {};

// Backslashes in the input are not doubled, as the Plain case shows, so escaped output cannot be
// turned back into the input with certainty.
TEST_P(VisibleText, EscapesWhatATerminalWouldObeyAndKeepsTheRest) {
    EXPECT_EQ(tessarix::text::visible(GetParam().text), GetParam().shown);
}

// Literals are split where a hex digit follows a \x escape, since "\x9B2J" would read 9B2 as one
// number. NulAndDel passes its length, 4, or the string would end at the NUL. In InvalidUtf8, C3
// lacks its continuation byte, so it alone is escaped and the "(" after it stays. The name becomes
// the test's suffix, so it must be unique and hold only letters and digits.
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
        VisibleCase{"InvalidUtf8", "\xC3\x28 \xED\xA0\x80 \xE2\x82", "\\xc3( \\xed\\xa0\\x80 \\xe2\\x82"},
        // Characters that reorder or hide what a terminal shows, each at both ends of its range.
        VisibleCase{"RightToLeftOverride", "abc\xE2\x80\xAEgpj.exe", "abc\\u202egpj.exe"},
        VisibleCase{"Embeddings", "\xE2\x80\xAA\xE2\x80\xABx\xE2\x80\xAC\xE2\x80\xAD",
                    "\\u202a\\u202bx\\u202c\\u202d"},
        VisibleCase{"Isolates", "\xE2\x81\xA6" "a\xE2\x81\xA7" "b\xE2\x81\xA8" "c\xE2\x81\xA9", "\\u2066a\\u2067b\\u2068c\\u2069"},
        VisibleCase{"Marks", "\xE2\x80\x8Ex\xE2\x80\x8Fy\xD8\x9C", "\\u200ex\\u200fy\\u061c"},
        VisibleCase{"ZeroWidth", "a\xE2\x80\x8B" "b\xE2\x80\x8C" "c\xE2\x80\x8D" "d\xE2\x81\xA0" "e", "a\\u200bb\\u200cc\\u200dd\\u2060e"},
        VisibleCase{"ByteOrderMark", "\xEF\xBB\xBFlead in\xEF\xBB\xBFside", "\\ufefflead in\\ufeffside"},
        VisibleCase{"Separators", "line\xE2\x80\xA8para\xE2\x80\xA9", "line\\u2028para\\u2029"},
        // Their neighbours are ordinary text and stay.
        VisibleCase{"Neighbours", "\xE2\x80\x8A\xE2\x80\x90\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\x9F\xE2\x81\xA1\xE2\x81\xA5\xE2\x81\xAA\xEF\xBB\xBE\xD8\x9B",
                    "\xE2\x80\x8A\xE2\x80\x90\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\x9F\xE2\x81\xA1\xE2\x81\xA5\xE2\x81\xAA\xEF\xBB\xBE\xD8\x9B"},
        VisibleCase{"Scripts",
                    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 "
                    "\xE4\xBD\xA0\xE5\xA5\xBD \xED\x95\x9C \xCE\xB1\xCE\xB2 \xD0\xB6",
                    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 "
                    "\xE4\xBD\xA0\xE5\xA5\xBD \xED\x95\x9C \xCE\xB1\xCE\xB2 \xD0\xB6"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
