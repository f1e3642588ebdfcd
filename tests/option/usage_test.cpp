// Tests of the usage printer: exact layouts of small tables, the launcher's own help, the pieces
// it is built from (cursor order, measuring, padding) and its promises about writer calls and
// memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "allocationcount.h"
#include "option/option.h"
#include "standalone/optiontable.h"

namespace {

using option::Spec;
using option::PrintUsageImplementation::IStringWriter;
using option::PrintUsageImplementation::PartCursor;

// Joins all calls into one string, so a test sees the text but not where one call ended and the
// next began.
struct StringWriter : IStringWriter {
    std::string text;
    void write(const char* bytes, int byteCount) override { text.append(bytes, byteCount); }
};

// Keeps each call as its own string, so empty calls show up as "" and the call boundaries can be
// compared.
struct RecordingWriter : IStringWriter {
    std::vector<std::string> calls;
    void write(const char* bytes, int byteCount) override { calls.emplace_back(bytes, byteCount); }
};

// Writes into a fixed buffer, so that it allocates nothing itself.
struct FixedWriter : IStringWriter {
    char buffer[8192];
    int used = 0;
    bool overflowed = false;
    void write(const char* bytes, int byteCount) override {
        // The check comes before the copy, so a call that does not fit is dropped whole and used
        // stays put. A later, shorter call may still fit, so only overflowed tells that the text
        // has a gap.
        if (used + byteCount > static_cast<int>(sizeof buffer)) {
            overflowed = true;
            return;
        }
        for (int i = 0; i < byteCount; ++i) buffer[used + i] = bytes[i];
        used += byteCount;
    }
    // Builds a string and so may allocate; call it only once the allocation count has been read.
    std::string text() const { return std::string(buffer, used); }
};

// Gives the tables a non-null check function. The tests here only print tables, so the answer it
// returns plays no part in the results.
option::ArgVerdict acceptAnything(const option::Occurrence&, bool) { return option::NoArgument; }

// A table made of help texts; a null help is a table break.
std::vector<Spec> makeTable(const std::vector<const char*>& helps) {
    std::vector<Spec> rows;
    // The two strings are empty rather than null. A table break and the closing row both have a
    // null help, so these other fields are what set a break apart from the end of the table.
    for (const char* help : helps) rows.push_back(Spec{0, 0, "", "", acceptAnything, help});
    rows.push_back(Spec{0, 0, nullptr, nullptr, nullptr, nullptr});
    return rows;
}

// Copies the filled rows into a vector so that they outlive the local array. No closing row is
// added here: writeUsage gets only a pointer, so the rows written by fillOptionTable must contain
// their own end.
std::vector<Spec> launcherTable() {
    Spec rows[tessarix::optionTableRows];
    const tessarix::OptionChecks checks{acceptAnything, acceptAnything, acceptAnything,
                                        acceptAnything};
    tessarix::fillOptionTable(rows, checks);
    return std::vector<Spec>(rows, rows + tessarix::optionTableRows);
}

// The descriptions of the options and actions start at column 32, right behind the longest option
// with its indentation and trailing space (2 + 29 + 1). The environment lines have their own,
// narrower start at column 18 (2 + 15 + 1).
const char* const launcherHelp[] = {
    "Usage: tessarix-ui [-s <socket>] --list",
    "       tessarix-ui [-s <socket>] [-m <machine>]",
    "       tessarix-ui [-s <socket>] [-m <machine>] --control-panel",
    "       tessarix-ui [-s <socket>] [-m <machine>] --print <filename>",
    "       tessarix-ui [-s <socket>] [-m <machine>] --make-gcode <filename>",
    "       tessarix-ui [-s <socket>] [-m <machine>] --machine-settings",
    "       tessarix-ui [-s <socket>] [-m <machine>] --upload-firmware",
    "       tessarix-ui [-s <socket>] [-m <machine>] --onboard-preferences",
    "",
    "options:",
    "  -h, --help                    Print usage and exit.",
    "  --log-level={error|info|spam} Set the amount of logging",
    "",
    "  -s, --socket <socket>         Path to Tessarix's socket, e.g.",
    "                                -s unix:/path/to/tessarix/socket",
    "                                -s tcp:tcp-tessarix-address",
    "  -m, --machine <machine>       Machine index as given by --list, e.g.",
    "                                -m 0 (first connected printer)",
    "                                -m a0 (first archetype printer)",
    "actions:",
    "  -l, --list                    Print list of connected and archetype machines",
    "  --control-panel               Display control panel (default action)",
    "  -p, --print                   Display a dialog for making an object",
    "  --make-gcode                  Display a dialog for making from GCode",
    "  --direct-controls             Jog controls",
    "  --upload-firmware             Display a dialog for uploading firmware",
    "  --onboard-preferences         Display a dialog for setting EEPROM values",
    "",
    "Environmental variables:",
    "  TESSARIX_SOCKET Path to tessarix socket, e.g.",
    "                  unix:/path/to/tessarixd.socket",
    "                  tcp:printhost.example.com:8080",
};

// Each line gets a newline, the empty ones and the last one included, because the printer ends its
// last line too.
std::string expectedLauncherHelp() {
    std::string text;
    for (const char* line : launcherHelp) text += std::string(line) + "\n";
    return text;
}

// ---------------------------------------------------------------------------------------------
// Whole tables: help texts in, exact text out.

struct LayoutCase {
    // Also becomes part of the gtest test name, so it must be unique within the suite and made of
    // letters and digits.
    const char* name;
    // Only pointers are held, so texts that are not literals must live as long as the cases do.
    std::vector<const char*> helps;
    int width;
    // Share of the width the last column should have beside the others. At width 30 and 50 percent
    // that is 15 columns; an option part of 23 columns leaves only 7, so a longer description
    // moves to its own line.
    int minPercent;
    // Share of the width a description gets once it is on its own line, counted from the right
    // edge. At width 30, 75 percent rounds to 23 columns, so the text starts at column 7.
    int ownLinePercent;
    std::string expected;
};

// gtest uses this to show the parameter. Printing only the name keeps raw bytes and the
// 15000-character text out of the test output.
std::ostream& operator<<(std::ostream& stream, const LayoutCase& layoutCase) {
    return stream << layoutCase.name;
}

// Longer than the width limit of 10000, so it is cut into 10000 and 5000 characters. It and the
// two texts below are namespace objects because the cases keep c_str() pointers into them after
// layoutCases() has returned.
const std::string longWord(15000, 'a');
// Four characters of three bytes and two columns each. At width 7 the "-x" leaves 5 columns: two
// characters take 4, and a third would need 6, so the line breaks with one column unused.
const std::string fourWide = "-x\t\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD";  // U+4E2D
// The first column has three lines, a, b and c, and the last column has twenty words. At width 5
// one word fits on a line, which gives twenty pieces, more than the printer holds back: p00 to p04
// go out before b is reached, so b stands beside p05 instead of p01.
const std::string twentyWords = [] {
    std::string words = "a\vb\vc\t";
    // The leading zero keeps every word three columns wide, so that each takes exactly one line in
    // the four columns left. The first word gets no space, as that would begin the column with an
    // empty piece.
    for (int i = 0; i < 20; ++i) words += (i ? " p" : "p") + std::string(i < 10 ? "0" : "") +
                                          std::to_string(i);
    return words;
}();

std::vector<LayoutCase> layoutCases() {
    // A part wider than the whole line does not count towards its column's width. In
    // OverlongFirstColumnLeftOut the long name has 23 columns at width 20, so "-a" alone sets the
    // width to 2 and "two" goes to column 2 of a new line. In NegativeLastColumnStart 150 percent
    // of 20 is 30 columns, so the description would start at column -10: one newline ends the
    // option's line, and padding to the negative target writes a second. In
    // LeadingSpaceMakesEmptyPiece the break uses up the first of two spaces, and the second then
    // yields an empty line.
    return {
        {"ColumnsTouch", {"a\tb"}, 80, 50, 75, "ab\n"},
        {"WidthZeroIsEighty", {"x\ty"}, 0, 50, 75, "xy\n"},
        {"NegativeWidthIsEighty", {"x\ty"}, -7, 50, 75, "xy\n"},
        {"WidthAboveLimitIsTenThousand",
         {longWord.c_str()},
         20000,
         50,
         75,
         std::string(10000, 'a') + "\n" + std::string(5000, 'a') + "\n"},
        {"WidthOneStillWrapsAtTwo", {"ab cd"}, 1, 50, 75, "ab\ncd\n"},
        {"VerticalTabFillsLaterLines",
         {"-a\vline2\vline3\tone two three four five six"},
         20,
         50,
         75,
         "-a   one two three\nline2four five six\nline3\n"},
        {"FreeTextWrapsOverWholeWidth",
         {"alpha beta gamma delta epsilon", "-x\tdesc"},
         12,
         50,
         75,
         "alpha beta\ngamma delta\nepsilon\n-xdesc\n"},
        {"LongWordIsCut",
         {"-x\tabcdefghijklmnopqrstuvwxyz"},
         12,
         50,
         75,
         "-xabcdefghij\n  klmnopqrst\n  uvwxyz\n"},
        {"DoubleWidthNeverSplit",
         {fourWide.c_str()},
         7,
         50,
         75,
         "-x\xE4\xB8\xAD\xE4\xB8\xAD\n  \xE4\xB8\xAD\xE4\xB8\xAD\n"},
        {"OwnLineModeKeepsFreeText",
         {"Options:", "  --a-long-option-name \tsome description text here", "  -b \tshort"},
         30,
         50,
         75,
         "Options:\n  --a-long-option-name \n       some description text\n       here\n"
         "  -b                   \n       short\n"},
        {"NinthColumnDropped", {"1\t2\t3\t4\t5\t6\t7\t8\t9\t10"}, 80, 50, 75, "12345678\n"},
        {"EmptyCellsStillIndent", {"a\vbb\vc\td"}, 80, 50, 75, "a d\nbb\nc \n"},
        {"ShortRowsEndEarly", {"a\tbb\tccc", "dddd\te"}, 80, 50, 75, "a   bbccc\ndddde\n"},
        {"TrailingNewlineAndEmptyHelp", {"a\tb\n", "", "c\td"}, 80, 50, 75, "ab\n\n\ncd\n"},
        {"TablesLaidOutSeparately", {"aaaaaa\tb", nullptr, "c\td"}, 80, 50, 75, "aaaaaab\ncd\n"},
        {"LeadingAndRepeatedBreaks",
         {nullptr, "aa\tb", nullptr, nullptr, "c\td"},
         80,
         50,
         75,
         "aab\ncd\n"},
        {"NoTablesAtAll", {nullptr, nullptr}, 80, 50, 75, ""},
        {"OverlongFirstColumnLeftOut",
         {"-a\tone", "--very-long-option-name\ttwo"},
         20,
         50,
         75,
         "-aone\n--very-long-option-name\n  two\n"},
        {"ColumnAfterOverlongPartStartsOnNewLine",
         {"verylongoption\tb\tc"},
         10,
         50,
         75,
         "verylongoption\nbc\n"},
        {"LeadingSpaceMakesEmptyPiece",
         {"k\txxxxx  yyyyyyyyyy"},
         6,
         50,
         75,
         "kxxxxx\n \n yyyyy\n yyyyy\n"},
        {"QueueOverflow",
         {twentyWords.c_str()},
         5,
         50,
         75,
         "ap00\n p01\n p02\n p03\n p04\nbp05\ncp06\n p07\n p08\n p09\n p10\n p11\n p12\n p13\n"
         " p14\n p15\n p16\n p17\n p18\n p19\n"},
        {"NegativeLastColumnStart",
         {"longoption\tdescription words"},
         20,
         90,
         150,
         "longoption\n\ndescription words\n"},
        {"StrayBytesMeasuredOneColumnEach",
         {"\x80\xC1\tx", "abc\ty"},
         80,
         50,
         75,
         "\x80\xC1 x\nabcy\n"},
    };
}

// Carries no state of its own; it lets both tests below run over the same cases.
class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, PrintsExactText) {
    const LayoutCase& layoutCase = GetParam();
    const std::vector<Spec> table = makeTable(layoutCase.helps);
    StringWriter writer;
    option::writeUsage(writer, table.data(), layoutCase.width, layoutCase.minPercent,
                       layoutCase.ownLinePercent);
    // Compares bytes rather than columns, so padding, blank lines and the final newline must all
    // match.
    EXPECT_EQ(writer.text, layoutCase.expected);
}

// Text reaches the writer only as pointers into the help texts, or as a lone newline or space.
TEST_P(LayoutTest, WritesNoCopiesOfText) {
    const LayoutCase& layoutCase = GetParam();
    const std::vector<Spec> table = makeTable(layoutCase.helps);
    // Checks where the bytes lie, not what they say: equal text at another address counts as
    // stray. It sees the original addresses because makeTable passes the help pointers on as they
    // are.
    struct CheckingWriter : IStringWriter {
        const std::vector<const char*>* helps;
        int strayCalls = 0;
        void write(const char* bytes, int byteCount) override {
            for (const char* help : *helps) {
                // The upper bound includes the terminating null, so an empty piece at the very end
                // of a help text passes as well.
                if (help && bytes >= help && bytes + byteCount <= help + std::strlen(help)) return;
            }
            if (byteCount == 1 && (*bytes == '\n' || *bytes == ' ')) return;
            ++strayCalls;
        }
    } writer;
    // Must be set before writeUsage runs, since write follows this pointer on each call.
    writer.helps = &layoutCase.helps;
    option::writeUsage(writer, table.data(), layoutCase.width, layoutCase.minPercent,
                       layoutCase.ownLinePercent);
    EXPECT_EQ(writer.strayCalls, 0);
}

// Runs both LayoutTest bodies for each case, under names such as
// Tables/LayoutTest.PrintsExactText/ColumnsTouch.
INSTANTIATE_TEST_SUITE_P(Tables, LayoutTest, testing::ValuesIn(layoutCases()),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// The launcher's own help.

TEST(LauncherHelp, PrintsTheThirtyTwoLines) {
    const std::vector<Spec> table = launcherTable();
    StringWriter writer;
    option::writeUsage(writer, table.data(), 80, 50, 75);
    EXPECT_EQ(writer.text, expectedLauncherHelp());
    // States a rule of its own: no line may end in a space, even if the expected lines above are
    // edited.
    EXPECT_EQ(writer.text.find(" \n"), std::string::npos);
}

TEST(LauncherHelp, SecondCallPrintsTheSame) {
    const std::vector<Spec> table = launcherTable();
    StringWriter first;
    StringWriter second;
    // Leaves out width and percentages, so this also checks that the defaults give the same text
    // as 80, 50 and 75. Printing twice from one table shows that the first call leaves nothing
    // behind that changes the second.
    option::writeUsage(first, table.data());
    option::writeUsage(second, table.data());
    EXPECT_EQ(first.text, expectedLauncherHelp());
    EXPECT_EQ(second.text, first.text);
}

TEST(LauncherHelp, StreamWriterPassesBytesUnchanged) {
    const std::vector<Spec> table = launcherTable();
    std::ostringstream stream;
    option::PrintUsageImplementation::OStreamWriter<std::ostream> writer(stream);
    option::writeUsage(writer, table.data(), 80, 50, 75);
    EXPECT_EQ(stream.str(), expectedLauncherHelp());

    std::ostringstream raw;
    option::PrintUsageImplementation::OStreamWriter<std::ostream> rawWriter(raw);
    // The null byte in the middle shows that the count decides the length, not a terminator; the
    // call with count 0 must add nothing.
    rawWriter.write("a\0b", 3);
    rawWriter.write("x", 0);
    EXPECT_EQ(raw.str(), std::string("a\0b", 3));
}

// A table with more parts than the printer records at once is walked again in every pass; it
// must come out as its rows do in a small table. Copies of the same rows measure the same, so
// the large table prints the small one's text once per copy.
TEST(LargeTable, PrintsAsItsRowsDoInSmallTables) {
    struct RowsCase {
        std::vector<const char*> helps;
        int width;
    };
    // The first case keeps descriptions beside the options: the widest first part has 14 columns,
    // which leaves 26 of 40, above the minimum of 20. It also has a wrapped description and a
    // two-line first column.
    const std::vector<RowsCase> cases = {
        {{"  -a, --alpha \tfirst option with a description that wraps over two lines",
          "  -b\vsecond line \tshort"},
         40},
        // Own-line mode, with free text between the rows.
        {{"Options:", "  --a-long-option-name \tsome description text here", "  -b \tshort"},
         30},
    };
    for (const RowsCase& rowsCase : cases) {
        const std::vector<Spec> small = makeTable(rowsCase.helps);
        StringWriter once;
        option::writeUsage(once, small.data(), rowsCase.width, 50, 75);

        // Both cases have five text parts per copy, so the large table has 500.
        const int copies = 100;  // several hundred parts
        std::vector<const char*> helps;
        std::string expected;
        for (int i = 0; i < copies; ++i) {
            helps.insert(helps.end(), rowsCase.helps.begin(), rowsCase.helps.end());
            // Taken from the small table's output, so this test shows only that both sizes agree;
            // LayoutTest checks the layout itself.
            expected += once.text;
        }
        // The copies have no break between them, so they form a single table and share one set of
        // column widths.
        const std::vector<Spec> large = makeTable(helps);
        StringWriter writer;
        option::writeUsage(writer, large.data(), rowsCase.width, 50, 75);
        EXPECT_EQ(writer.text, expected) << rowsCase.width;
    }
}

// The C stream writer: the text unchanged and in order, whatever the sizes of the calls, and
// nothing on the stream before flush() while the text fits the buffer.
TEST(CStreamWriter, PassesTextOnInOrder) {
    using option::PrintUsageImplementation::CStreamWriter;
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // Must come before any other operation on the stream, as setvbuf requires.
    std::setvbuf(file, nullptr, _IONBF, 0);  // what the writer hands on reaches the file at once
    // Returns everything written so far. The stream stands at the end of the text, so ftell gives
    // its length; reading that many bytes after the rewind brings the position back to the end.
    auto fileText = [file] {
        std::fflush(file);
        std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
        std::rewind(file);
        if (!text.empty()) {
            EXPECT_EQ(std::fread(&text[0], 1, text.size(), file), text.size());
        }
        return text;
    };
    const std::vector<Spec> table = launcherTable();
    // Ten bytes more than the buffer holds, so it can serve both as a call of exactly the capacity
    // and as one above it.
    const std::string big(CStreamWriter::capacity + 10, 'b');
    {
        // Lives in an inner block so that it is gone before the last reading and before the file
        // is closed.
        CStreamWriter writer(file);
        option::writeUsage(writer, table.data(), 80, 50, 75);
        // The whole help fits the buffer, so nothing may have reached the file yet.
        EXPECT_EQ(fileText(), "");
        writer.flush();
        EXPECT_EQ(fileText(), expectedLauncherHelp());
        // A call that does not fit behind what is collected, then one larger than the buffer.
        writer.write("x", 1);
        // The "x" already takes one byte, so a call of exactly the capacity no longer fits behind
        // it; "x" must still come out first.
        writer.write(big.data(), CStreamWriter::capacity);
        writer.write(big.data(), static_cast<int>(big.size()));
        // Has count 0, so no "y" appears in the expected text.
        writer.write("y", 0);
        writer.write("z", 1);
        writer.flush();
    }
    EXPECT_EQ(fileText(), expectedLauncherHelp() + "x" + big.substr(0, CStreamWriter::capacity) +
                              big + "z");
    std::fclose(file);
}

// ---------------------------------------------------------------------------------------------
// Writer calls: one per newline, one per space of indentation, one per part or piece, empty
// ones included.

struct CallsCase {
    const char* name;
    std::vector<const char*> helps;
    int width;
    // The exact sequence, with "" for a call that passes no bytes.
    std::vector<std::string> calls;
};

class WriterCallsTest : public testing::TestWithParam<CallsCase> {};

TEST_P(WriterCallsTest, CallSequence) {
    const CallsCase& callsCase = GetParam();
    const std::vector<Spec> table = makeTable(callsCase.helps);
    RecordingWriter writer;
    // The percentages are fixed at 50 and 75, so the cases differ only in helps and width.
    option::writeUsage(writer, table.data(), callsCase.width, 50, 75);
    EXPECT_EQ(writer.calls, callsCase.calls);
}

// In the second case the empty first cell is a call of its own, then three single spaces lead to
// column 3, the width of "xyz". In the third, "abcdefg" leaves 3 of 10 columns, below the minimum
// of 5 and too few for "hijk". The description gets its own line of 8 columns (75 percent,
// rounded), so it starts at column 2 after two spaces.
INSTANTIATE_TEST_SUITE_P(
    Granularity, WriterCallsTest,
    testing::Values(
        CallsCase{"EmptyPieceStillCalled",
                  {"k\txxxxx  yyyyyyyyyy"},
                  6,
                  {"k", "xxxxx", "\n", " ", "", "\n", " ", "yyyyy", "\n", " ", "yyyyy", "\n"}},
        CallsCase{"EmptyPartAndSingleSpaces",
                  {"\tab", "xyz\tc"},
                  80,
                  {"", " ", " ", " ", "ab", "\n", "xyz", "c", "\n"}},
        CallsCase{"FreeTextPiecesAndOwnLine",
                  {"one two three", "abcdefg\thijk"},
                  10,
                  {"one two", "\n", "three", "\n", "abcdefg", "\n", " ", " ", "hijk", "\n"}}),
    [](const testing::TestParamInfo<CallsCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// No memory.

TEST(Allocation, WriteUsageAllocatesNothing) {
    // All tables and cases are built before the first count is read, so that only the printing
    // lies between the two readings.
    const std::vector<Spec> launcher = launcherTable();
    const std::vector<LayoutCase> cases = layoutCases();
    std::vector<std::vector<Spec>> tables;
    for (const LayoutCase& layoutCase : cases) tables.push_back(makeTable(layoutCase.helps));
    FixedWriter writer;

    const long before = allocation::count();
    option::writeUsage(writer, launcher.data(), 80, 50, 75);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Skips the case with the 15000-character word, whose text alone is larger than the
        // 8192-byte buffer.
        if (cases[i].expected.size() > 1000) continue;  // too large for the fixed buffer
        option::writeUsage(writer, tables[i].data(), cases[i].width, cases[i].minPercent,
                           cases[i].ownLinePercent);
    }
    const long after = allocation::count();

    // Checks come after the second reading because assertions and text() may allocate themselves.
    EXPECT_EQ(after - before, 0);
    EXPECT_FALSE(writer.overflowed);
    // Shows that the printer really produced text, so that a count of 0 cannot come from printing
    // nothing.
    EXPECT_EQ(writer.text().substr(0, expectedLauncherHelp().size()), expectedLauncherHelp());
}

// Guards the test above: a counter that stayed at 0 would let it pass whatever the printer did.
TEST(Allocation, CounterSeesAllocations) {
    const long before = allocation::count();
    // The string object is on the heap, and its 100 characters are too many for the usual
    // in-object storage, so the count must rise by at least one.
    std::string* text = new std::string(100, 'x');
    const long after = allocation::count();
    delete text;
    EXPECT_GE(after - before, 1);
}

// ---------------------------------------------------------------------------------------------
// The building blocks.

// Walks every table, row and part and writes them as "T" (table), "R" (row) and
// "column:text/end" (part; the end byte as t, v, n or 0).
std::string traceCursor(const Spec* table) {
    std::string trace;
    PartCursor cursor(table);
    // The loops follow the order the cursor needs: a table first, then a row in it, then the parts
    // of that row.
    while (cursor.advanceTable()) {
        trace += "T";
        while (cursor.advanceRow()) {
            trace += " R";
            while (cursor.advancePart()) {
                // The part is not null-terminated; the byte just behind it is the separator that
                // ended it, or the null at the end of the help.
                const char end = cursor.partText[cursor.byteLength];
                trace += " " + std::to_string(cursor.columnIndex) + ":" +
                         std::string(cursor.partText, cursor.byteLength) + "/" +
                         (end == '\t' ? "t" : end == '\v' ? "v" : end == '\n' ? "n" : "0");
            }
        }
        trace += " ";
    }
    return trace;
}

// In the second help, column 0 holds a and b, column 1 holds c, and column 2 holds d, e and f.
// Pass one gives a, c, d; pass two gives b, an empty part and e; pass three gives two empty parts
// and f. The newline at its end opens one more row with an empty part, and the empty help after it
// makes another. Leading and doubled breaks produce no empty tables, so there are just two T
// marks.
TEST(PartCursor, VisitsPartsPassByPass) {
    const std::vector<Spec> table =
        makeTable({nullptr, "a\vb\tc\td\ve\vf\n", "", nullptr, nullptr, "g"});
    EXPECT_EQ(traceCursor(table.data()),
              "T R 0:a/v 1:c/t 2:d/v 0:b/t 1:/t 2:e/v 0:/t 1:/t 2:f/n R 0:/0 R 0:/0 "
              "T R 0:g/0 ");
}

TEST(PartCursor, RestsOnRowEndWhenRowIsDone) {
    const std::vector<Spec> table = makeTable({"a\tb\vc\nd"});
    PartCursor cursor(table.data());
    ASSERT_TRUE(cursor.advanceTable());
    ASSERT_TRUE(cursor.advanceRow());
    // Runs the row to its end; the checks below look at the state left after the last part.
    while (cursor.advancePart()) {
    }
    EXPECT_EQ(*cursor.partText, '\n');
    EXPECT_EQ(cursor.byteLength, 0);
    EXPECT_EQ(cursor.displayWidth, 0);
    // Lines count from 0, so the two lines b and c of the second column give 1.
    EXPECT_EQ(cursor.deepestLine, 1);
    // Goes back to the start of the same row, so the parts can be walked again without a new
    // advanceRow.
    cursor.rewindRow();
    ASSERT_TRUE(cursor.advancePart());
    EXPECT_EQ(std::string(cursor.partText, cursor.byteLength), "a");
}

struct MeasureCase {
    const char* name;
    const char* text;
    int byteLength;
    int displayWidth;
};

class MeasureTest : public testing::TestWithParam<MeasureCase> {};

// Makes the text the only row and reads its first part, so the measured values come from the
// cursor and stop at the first separator.
TEST_P(MeasureTest, BytesAndColumns) {
    const MeasureCase& measureCase = GetParam();
    const std::vector<Spec> table = makeTable({measureCase.text});
    PartCursor cursor(table.data());
    ASSERT_TRUE(cursor.advanceTable());
    ASSERT_TRUE(cursor.advanceRow());
    ASSERT_TRUE(cursor.advancePart());
    EXPECT_EQ(cursor.byteLength, measureCase.byteLength);
    EXPECT_EQ(cursor.displayWidth, measureCase.displayWidth);
}

// Truncated or stray bytes still get a width: E4 B8 builds 0x138, which is narrow, while a lone 80
// and C1 count one column each. The literal in LoneLeadByte is split because "a" is a hex digit
// and would otherwise join the escape. In HighBitsShiftedOut six continuation bytes push the
// lead's bits out of 32 and leave 0xFFFFFFFF, which is wide.
INSTANTIATE_TEST_SUITE_P(
    Utf8, MeasureTest,
    testing::Values(MeasureCase{"Ascii", "abc", 3, 3}, MeasureCase{"Empty", "", 0, 0},
                    MeasureCase{"StopsAtTab", "ab\tc", 2, 2},
                    MeasureCase{"StopsAtVerticalTab", "ab\vc", 2, 2},
                    MeasureCase{"StopsAtNewline", "ab\nc", 2, 2},
                    MeasureCase{"ControlByte", "\r", 1, 1},
                    MeasureCase{"TwoByteNarrow", "\xC3\xA9", 2, 1},
                    MeasureCase{"ThreeByteWide", "\xE4\xB8\xAD", 3, 2},
                    MeasureCase{"FourByteWide", "\xF0\x9F\x98\x80", 4, 2},
                    MeasureCase{"FirstWide", "\xE1\x84\x80", 3, 2},
                    MeasureCase{"GapAfterRange", "\xE3\x80\xBF", 3, 1},
                    MeasureCase{"StrayBytes", "\x80\xC1", 2, 2},
                    MeasureCase{"TruncatedCharacter", "\xE4\xB8", 2, 1},
                    MeasureCase{"LoneLeadByte", "\xE4"
                                                "a",
                                2, 2},
                    // The lead byte takes every continuation byte, which here builds 0x3A69.
                    MeasureCase{"ExtraContinuationByte", "\xC3\xA9\xA9", 3, 2},
                    MeasureCase{"LeadFEHasNoBits", "\xFE\x80\x80\x80", 4, 1},
                    MeasureCase{"LeadFFWithWideContinuation", "\xFF\xBF\xBF\xBF", 4, 2},
                    MeasureCase{"HighBitsShiftedOut", "\xF4\xBF\xBF\xBF\xBF\xBF\xBF", 7, 2}),
    [](const testing::TestParamInfo<MeasureCase>& info) { return std::string(info.param.name); });

TEST(IsDoubleWidth, RangeEdges) {
    struct Edge {
        unsigned codePoint;
        bool wide;
    };
    // Each wide range is probed at its first and last code point and just outside them. 0x303F is
    // a single narrow point between two wide neighbours. From 0x1B000 up the range has no upper
    // end, so even 0xFFFFFFFF, which is no valid character, is wide.
    const Edge edges[] = {
        {0x0, false},     {0x41, false},    {0x10FF, false},  {0x1100, true},
        {0x115F, true},   {0x1160, false},  {0x2328, false},  {0x2329, true},
        {0x232A, true},   {0x232B, false},  {0x2E7F, false},  {0x2E80, true},
        {0x303E, true},   {0x303F, false},  {0x3040, true},   {0xA4C6, true},
        {0xA4C7, false},  {0xA95F, false},  {0xA960, true},   {0xA97C, true},
        {0xA97D, false},  {0xABFF, false},  {0xAC00, true},   {0xD7FB, true},
        {0xD7FC, false},  {0xF8FF, false},  {0xF900, true},   {0xFAFF, true},
        {0xFB00, false},  {0xFE0F, false},  {0xFE10, true},   {0xFE6B, true},
        {0xFE6C, false},  {0xFF00, false},  {0xFF01, true},   {0xFF60, true},
        {0xFF61, false},  {0xFFDF, false},  {0xFFE0, true},   {0xFFE6, true},
        {0xFFE7, false},  {0x1AFFF, false}, {0x1B000, true},  {0x10FFFF, true},
        {0xFFFFFFFF, true},
    };
    for (const Edge& edge : edges) {
        EXPECT_EQ(option::PrintUsageImplementation::isDoubleWidth(edge.codePoint), edge.wide)
            << std::hex << edge.codePoint;
    }
}

TEST(PadTo, SpacesNewlineAndNegativeTargets) {
    struct Case {
        int column;
        int target;
        std::vector<std::string> calls;
    };
    // A target left of the current column needs a new line first: from 5 to 2 gives a newline and
    // two spaces. A negative target gives only the newline, as there is nothing to fill. From -1
    // to 0 a single space is written, because the count runs from the tracked column.
    const Case cases[] = {
        {0, 3, {" ", " ", " "}},
        {5, 5, {}},
        {5, 2, {"\n", " ", " "}},
        {0, -4, {"\n"}},
        {3, -1, {"\n"}},
        {-1, 0, {" "}},
    };
    for (const Case& padCase : cases) {
        RecordingWriter writer;
        // A separate variable, because padTo changes the column it is given.
        int column = padCase.column;
        option::PrintUsageImplementation::padTo(writer, column, padCase.target);
        EXPECT_EQ(writer.calls, padCase.calls) << padCase.column << " -> " << padCase.target;
        // The tracked column ends at the target even when that is negative, so the next padding
        // counts from there.
        EXPECT_EQ(column, padCase.target);
    }
}

}  // namespace
