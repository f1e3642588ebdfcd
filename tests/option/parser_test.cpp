// Tests of the option engine: the launcher's table with the launcher's settings, the refusals,
// the settings the launcher leaves off, the occurrence lists, and the promise that the two passes
// allocate nothing.
#include "allocationcount.h"
#include "option/option.h"
#include "standalone/optiontable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

namespace {

using option::Occurrence;
using option::Parser;
using option::Spec;
using option::Stats;

// ---- Checks that behave like the launcher's, but log their calls and messages into fixed
// storage instead of writing to stderr (and so never allocate).

struct Call {
    const Spec* spec;
    const char* name;
    // Null when there was no candidate at all; an empty string when the word ended in =.
    const char* arg;
    // False while sizing and true while collecting; a check may add to the messages only when it
    // is true.
    bool report;
};

// One global instance serves the tests, so clear() has to run before a parse whose calls or
// messages are to be counted.
struct CheckLog {
    Call calls[64];
    int callCount;
    char messages[1024];
    int messageLength;

    // Old calls stay in the array but lie beyond callCount. The terminator keeps messages a valid
    // empty string for EXPECT_STREQ.
    void clear() {
        callCount = 0;
        messageLength = 0;
        messages[0] = '\0';
    }
    void record(const Occurrence& o, bool report) {
        // Calls past the 64th are dropped without a mark, so a command line may need at most 32
        // checks per pass if the two passes are to be compared.
        if (callCount < 64) calls[callCount++] = Call{o.spec, o.name, o.arg, report};
    }
    void say(const char* format, ...) {
        va_list list;
        va_start(list, format);
        // vsnprintf returns the length the whole text would have had, so a cut message must be
        // counted by what fitted. With 1000 bytes used, room is 24; a message of 30 returns 30,
        // stores 23 and its terminator, and messageLength becomes 1023, where the terminator
        // stands.
        const int room = static_cast<int>(sizeof messages) - messageLength;
        const int n = std::vsnprintf(messages + messageLength, static_cast<size_t>(room), format, list);
        va_end(list);
        if (n > 0) messageLength += n < room ? n : room - 1;
    }
};

CheckLog checkLog;

bool empty(const char* arg) { return arg == nullptr || arg[0] == '\0'; }

// The verdict turns the candidate down without failing the option: for --help=foo the stored
// occurrence is expected to have a null argument.
option::ArgVerdict checkNoArgument(const Occurrence& o, bool report) {
    checkLog.record(o, report);
    return option::NoArgument;
}

// Null and empty are refused alike. The message takes the long name from the row, so a bare -s is
// reported as 'socket'.
option::ArgVerdict checkRequiredArgument(const Occurrence& o, bool report) {
    checkLog.record(o, report);
    if (!empty(o.arg)) return option::Accepted;
    if (report) checkLog.say("option '%s' requires argument\n", o.spec->longName);
    return option::Rejected;
}

// The word must match one of the levels exactly. A following word is judged even if it looks like
// an option, so --log-level --list is refused with --list as the bad value.
option::ArgVerdict checkLogLevel(const Occurrence& o, bool report) {
    checkLog.record(o, report);
    if (empty(o.arg)) {
        if (report) checkLog.say("option '%s' requires argument\n", o.spec->longName);
        return option::Rejected;
    }
    if (!std::strcmp(o.arg, "error") || !std::strcmp(o.arg, "info") || !std::strcmp(o.arg, "spam")) {
        return option::Accepted;
    }
    if (report) checkLog.say("Invalid argument to --log-level: %s\n", o.arg);
    return option::Rejected;
}

// [a]<n>: an optional 'a' (archetype group) and a decimal index.
option::ArgVerdict checkMachine(const Occurrence& o, bool report) {
    checkLog.record(o, report);
    if (empty(o.arg)) {
        if (report) checkLog.say("option '%s' requires argument\n", o.spec->longName);
        return option::Rejected;
    }
    // For a3 the digits start at the 3. For a alone nothing is left, so digits starts out false
    // and the word is refused.
    const char* p = o.arg[0] == 'a' ? o.arg + 1 : o.arg;
    bool digits = *p != '\0';
    // Once false, digits stays false, so 1x2 is refused although it ends in a digit.
    for (; *p != '\0'; ++p) digits = digits && *p >= '0' && *p <= '9';
    if (digits) return option::Accepted;
    if (report) checkLog.say("Invalid machine argument: %s\n", "expected [a]<n>");
    return option::Rejected;
}

// Accepts even a null candidate, which lets NullElementIsNeverConsumed show that the end of the
// vector is guarded by the engine and not by the check.
option::ArgVerdict acceptAnything(const Occurrence& o, bool report) {
    checkLog.record(o, report);
    return option::Accepted;
}

option::ArgVerdict skipAlways(const Occurrence& o, bool report) {
    checkLog.record(o, report);
    return option::Skipped;
}

struct LauncherTable {
    Spec rows[tessarix::optionTableRows];
    LauncherTable() {
        // The checks are given by position: no argument, required argument, log level, machine.
        // They share one signature, so two swapped ones would still compile and only change the
        // verdicts.
        tessarix::fillOptionTable(
            rows, tessarix::OptionChecks{checkNoArgument, checkRequiredArgument, checkLogLevel,
                                         checkMachine});
    }
};

// Built on the first call and kept for the whole run, so tests may hold pointers to its rows.
// Several rows share the index Action, so a row's place in the table is not its index.
const Spec* launcherTable() {
    static const LauncherTable table;
    return table.rows;
}

// ---- Command lines with their own storage, so every word has an address of its own.

struct Words {
    // Owns the characters; vector and the addresses from at() point into these strings.
    std::vector<std::string> text;
    std::vector<const char*> vector;  // the words, then a null element

    explicit Words(const std::vector<const char*>& words) {
        // All strings are stored before an address is taken: growing the vector may move them, and
        // a short string may keep its characters inside itself, so earlier c_str() results would
        // dangle. A null word gets an empty string to keep the positions in text and vector equal.
        for (const char* w : words) text.push_back(w == nullptr ? std::string() : w);
        for (std::size_t j = 0; j < words.size(); ++j) {
            vector.push_back(words[j] == nullptr ? nullptr : text[j].c_str());
        }
        // Not included in count(). It ends the line for a negative count when no null word stands
        // earlier.
        vector.push_back(nullptr);
    }
    Words(std::initializer_list<const char*> words) : Words(std::vector<const char*>(words)) {}
    // A copy's vector would still point into the strings of the original.
    Words(const Words&) = delete;
    Words& operator=(const Words&) = delete;
    int count() const { return static_cast<int>(text.size()); }
    // Takes the position of the word as written, which stays right after permuting because only
    // vector is reordered.
    const char* at(int element, int offset) const { return text[element].c_str() + offset; }
};

// The defaults are the settings that LauncherCommandLines and RefusalEndsThePass run with; other
// tests change single fields.
struct Settings {
    bool permute = false;
    int minAbbreviation = 0;
    bool singleDashLong = false;
    // Negative means no limit, while 0 stores nothing.
    int bufferLimit = -1;
    bool wholeCount = true;  // otherwise use count
    // Read only if wholeCount is false; negative means up to the first null element.
    int count = 0;
};

// Holds the storage that the lists link through. The links are addresses and a copied occurrence
// becomes lone, so byIndex and buffer must not be resized or copied once collect has run.
struct Outcome {
    Stats stats;
    std::vector<Occurrence> byIndex;
    std::vector<Occurrence> buffer;
    Parser parser;
    int firstPassCalls = 0;
};

// Sizes and collects the same words with the same settings, since the first pass decides how much
// room the second one gets. With permute, the first pass may already reorder words.vector.
void runBoth(Outcome& out, const Spec* table, Words& words, const Settings& s = Settings()) {
    checkLog.clear();
    const int count = s.wholeCount ? words.count() : s.count;
    out.stats.measure(s.permute, table, count, words.vector.data(), s.minAbbreviation,
                      s.singleDashLong);
    // Read between the passes, because collect appends its calls to the same log.
    out.firstPassCalls = checkLog.callCount;
    // The new entries are empty occurrences, by which the list checks recognise unused places.
    out.byIndex.resize(out.stats.optionsMax);
    out.buffer.resize(out.stats.bufferMax);
    out.parser.collect(s.permute, table, count, words.vector.data(), out.byIndex.data(),
                       out.buffer.data(), s.minAbbreviation, s.singleDashLong, s.bufferLimit);
}

// A link carries a flag in its lowest bit. The bit is free because an Occurrence holds pointers
// and its alignment keeps its address even.
const Occurrence* untag(const Occurrence* link) {
    return reinterpret_cast<const Occurrence*>(reinterpret_cast<std::uintptr_t>(link) &
                                               ~std::uintptr_t(1));
}
// Set on the next of the last member and on the prev of the first, where the ring closes.
bool flagged(const Occurrence* link) { return reinterpret_cast<std::uintptr_t>(link) & 1; }

// The lists under each index must be exactly the stored occurrences of that index in buffer
// order, headed by a copy of the first, with flags on the two closing links only.
void expectListsMatchBuffer(const Outcome& out) {
    const Occurrence* buffer = out.buffer.data();
    for (unsigned index = 0; index < out.byIndex.size(); ++index) {
        SCOPED_TRACE("index " + std::to_string(index));
        std::vector<const Occurrence*> stored;
        for (int i = 0; i < out.parser.optionCount; ++i) {
            // Selects by index and not by row, because rows may share an index: --print and --list
            // both land under Action.
            if (buffer[i].spec->index == index) stored.push_back(&buffer[i]);
        }
        // The head lives in byIndex and stands in for the first buffer entry. With -s first
        // --socket second, byIndex[3] links to buffer[1] and back, while buffer[0] points only to
        // itself.
        const Occurrence& head = out.byIndex[index];
        if (stored.empty()) {
            EXPECT_FALSE(head.isPresent());
            continue;
        }
        ASSERT_TRUE(head.isPresent());
        EXPECT_EQ(head.spec, stored[0]->spec);
        EXPECT_EQ(head.name, stored[0]->name);
        EXPECT_EQ(head.arg, stored[0]->arg);
        EXPECT_EQ(stored[0]->next, reinterpret_cast<Occurrence*>(
                                       reinterpret_cast<std::uintptr_t>(stored[0]) | 1))
            << "the buffer entry of a first occurrence stays lone";

        std::vector<const Occurrence*> members{&head};
        const Occurrence* at = &head;
        // Follows next up to the flagged link and checks the way back at each step. The size check
        // ends the walk should a list never close.
        while (!flagged(at->next)) {
            ASSERT_FALSE(flagged(at->next->prev));
            ASSERT_EQ(at->next->prev, at);
            at = at->next;
            members.push_back(at);
            ASSERT_LE(members.size(), stored.size());
        }
        // With a single member, at is still &head, and both links must lead back to the head
        // itself.
        EXPECT_EQ(untag(at->next), &head);
        EXPECT_TRUE(flagged(head.prev));
        EXPECT_EQ(untag(head.prev), at);
        ASSERT_EQ(members.size(), stored.size());
        // Starts at 1 because members[0] is the copy in byIndex, whose address differs from
        // stored[0].
        for (std::size_t m = 1; m < members.size(); ++m) EXPECT_EQ(members[m], stored[m]);
    }
    // The index is in range because bufferMax allows one entry more than is stored.
    EXPECT_FALSE(out.buffer[out.parser.optionCount].isPresent()) << "an empty entry stays behind";
}

// Stands for a null argument in one column and for null nonOptions in another.
constexpr int none = -1;

// One expected stored occurrence: its row, where its name starts, and where its argument is.
struct Seen {
    unsigned index;
    // Tells rows of one index apart, such as List (1) and Print (3) under Action.
    int type;
    // Position among the words as written, before any permuting.
    int element;
    // A letter starts behind its dash, a long name at its first dash. For -m0 the name is at 1
    // with length 1 and the argument at 2; for --machine=0 the name is at 0 with length 9 and the
    // argument at 10, past the =.
    int offset;
    int nameLength;
    int argElement;  // none: null
    int argOffset;
};

struct LineCase {
    const char* label;
    std::vector<const char*> words;
    std::vector<Seen> seen;
    // Counts the words left over, including dashed ones behind a double dash: -- -m 0 leaves 2.
    int nonOptionCount;
    int nonOptionsAt;  // element index in the vector after the passes, or none
};

// Names and arguments are compared as addresses, so the parser must point into the command line
// itself; an equal text stored elsewhere would fail.
void expectOutcome(const Outcome& out, const Words& words, const std::vector<Seen>& seen,
                   int nonOptionCount, int nonOptionsAt) {
    EXPECT_FALSE(out.parser.failed);
    // Returns on a mismatch, as the loop would otherwise read entries that were not stored.
    ASSERT_EQ(out.parser.optionCount, static_cast<int>(seen.size()));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("occurrence " + std::to_string(i));
        const Occurrence& o = out.buffer[i];
        ASSERT_TRUE(o.isPresent());
        EXPECT_EQ(o.spec->index, seen[i].index);
        EXPECT_EQ(o.spec->type, seen[i].type);
        EXPECT_EQ(o.name, words.at(seen[i].element, seen[i].offset));
        EXPECT_EQ(o.nameLength, seen[i].nameLength);
        if (seen[i].argElement == none) {
            EXPECT_EQ(o.arg, nullptr);
        } else {
            EXPECT_EQ(o.arg, words.at(seen[i].argElement, seen[i].argOffset));
        }
    }
    EXPECT_EQ(out.parser.nonOptionCount, nonOptionCount);
    if (nonOptionsAt == none) {
        EXPECT_EQ(out.parser.nonOptions, nullptr);
    } else {
        // The non-options are a tail of the caller's vector and not a list of their own, so an
        // address inside it is expected.
        EXPECT_EQ(out.parser.nonOptions, words.vector.data() + nonOptionsAt);
    }
    expectListsMatchBuffer(out);
}

// The passes must make the same calls in the same order, only with report false, then true.
void expectChecksInBothPasses(const Outcome& out) {
    // The log holds the first pass in front of the second. For -h --log-level=loud first is 2, so
    // call 0 is compared with call 2 and call 1 with call 3.
    const int first = out.firstPassCalls;
    ASSERT_EQ(checkLog.callCount, 2 * first);
    for (int i = 0; i < first; ++i) {
        const Call& a = checkLog.calls[i];
        const Call& b = checkLog.calls[first + i];
        EXPECT_FALSE(a.report);
        EXPECT_TRUE(b.report);
        EXPECT_EQ(a.spec, b.spec);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.arg, b.arg);
    }
}

// These have to agree with the index column of the launcher's table. Unknown is the row that
// options without a match fall back to.
enum : unsigned { Unknown = 0, Help = 1, LogLevel = 2, Socket = 3, Machine = 4, Action = 5 };
// Types of rows under the index Action; they have to agree with the table's type column.
enum : int { List = 1, Print = 3, MakeGCode = 4, Upload = 5 };

// Runs with permute, abbreviations and single-dash long names off. Each case gives the words, the
// occurrences in the order they are stored, then the number and place of the non-options. In
// --print file -m 1 the word file ends the options, so -m is not parsed and three words from place
// 1 remain.
TEST(OptionParser, LauncherCommandLines) {
    const std::vector<LineCase> cases = {
        {"no arguments", {}, {}, 0, none},
        {"letter with attached argument", {"-m0"}, {{Machine, 0, 0, 1, 1, 0, 2}}, 0, none},
        {"letter with argument word", {"-m", "0"}, {{Machine, 0, 0, 1, 1, 1, 0}}, 0, none},
        {"long name with =", {"--machine=0"}, {{Machine, 0, 0, 0, 9, 0, 10}}, 0, none},
        {"long name with argument word", {"--machine", "0"}, {{Machine, 0, 0, 0, 9, 1, 0}}, 0, none},
        {"long name with = and text", {"--log-level=info"}, {{LogLevel, 0, 0, 0, 11, 0, 12}}, 0, none},
        {"log level as next word", {"--log-level", "spam"}, {{LogLevel, 0, 0, 0, 11, 1, 0}}, 0, none},
        {"cluster", {"-lp"}, {{Action, List, 0, 1, 1, none, 0}, {Action, Print, 0, 2, 1, none, 0}}, 0, none},
        {"first non-option ends the options",
         {"--print", "file", "-m", "1"}, {{Action, Print, 0, 0, 7, none, 0}}, 3, 1},
        {"double dash alone", {"--"}, {}, 0, none},
        {"double dash then options", {"--", "-m", "0"}, {}, 2, 1},
        {"unknown long name takes the fallback row",
         {"--machine-settings", "-m", "0"},
         {{Unknown, 0, 0, 0, 18, none, 0}, {Machine, 0, 1, 1, 1, 2, 0}}, 0, none},
        {"no abbreviations", {"--mach", "0"}, {{Unknown, 0, 0, 0, 6, none, 0}}, 1, 1},
        {"unknown letter", {"-x"}, {{Unknown, 0, 0, 1, 1, none, 0}}, 0, none},
        {"no-argument letter leaves the rest to the cluster",
         {"-hm", "0"}, {{Help, 0, 0, 1, 1, none, 0}, {Machine, 0, 0, 2, 1, 1, 0}}, 0, none},
        {"argument word that looks like an option", {"-s", "--list"}, {{Socket, 0, 0, 1, 1, 1, 0}}, 0, none},
        {"argument after = of a no-argument option", {"--help=foo"}, {{Help, 0, 0, 0, 6, none, 0}}, 0, none},
        {"empty long name", {"--=x"}, {{Unknown, 0, 0, 0, 2, none, 0}}, 0, none},
        {"lone dash", {"-"}, {}, 1, 0},
        {"options then a file", {"-lp", "-m", "0", "x"},
         {{Action, List, 0, 1, 1, none, 0}, {Action, Print, 0, 2, 1, none, 0}, {Machine, 0, 1, 1, 1, 2, 0}}, 1, 3},
        {"two actions, the first is the head",
         {"--print", "--list", "model.stl"},
         {{Action, Print, 0, 0, 7, none, 0}, {Action, List, 1, 0, 6, none, 0}}, 1, 2},
        {"two sockets", {"-s", "first", "--socket", "second"},
         {{Socket, 0, 0, 1, 1, 1, 0}, {Socket, 0, 2, 0, 8, 3, 0}}, 0, none},
        {"file before the action", {"model.stl", "--print"}, {}, 2, 0},
        {"double dash protects a dashed file",
         {"--print", "--", "-dash.stl"}, {{Action, Print, 0, 0, 7, none, 0}}, 1, 2},
        {"attached socket argument", {"-sunix:/x", "y"}, {{Socket, 0, 0, 1, 1, 0, 2}}, 1, 1},
        {"archetype machine", {"--machine", "a3", "-l"},
         {{Machine, 0, 0, 0, 9, 1, 0}, {Action, List, 2, 1, 1, none, 0}}, 0, none},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.label);
        Words words(c.words);
        Outcome out;
        runBoth(out, launcherTable(), words);
        // Two more than the largest index, Action (5).
        EXPECT_EQ(out.stats.optionsMax, 7u);
        // The extra entry is the empty one that must stay behind the last occurrence.
        EXPECT_EQ(out.stats.bufferMax, c.seen.size() + 1);
        expectOutcome(out, words, c.seen, c.nonOptionCount, c.nonOptionsAt);
        expectChecksInBothPasses(out);
        // No check refused, so nothing may have been reported.
        EXPECT_EQ(checkLog.messageLength, 0);
    }
}

// A rejected argument stops the scan: earlier occurrences stay, the rejected one is not stored and
// later words are not looked at. In -ms the s is the rest of the cluster and so the argument of
// -m, not the option -s.
TEST(OptionParser, RefusalEndsThePass) {
    struct Refusal {
        const char* label;
        std::vector<const char*> words;
        int storedBefore;
        // Includes the check that refuses, hence one more than storedBefore in these cases.
        int checksPerPass;
        const char* message;
    };
    const Refusal cases[] = {
        {"short machine last", {"-m"}, 0, 1, "option 'machine' requires argument\n"},
        {"short socket last names the long form", {"-s"}, 0, 1, "option 'socket' requires argument\n"},
        {"log level last", {"--log-level"}, 0, 1, "option 'log-level' requires argument\n"},
        {"log level with empty =", {"--log-level="}, 0, 1, "option 'log-level' requires argument\n"},
        {"machine with empty =", {"--machine="}, 0, 1, "option 'machine' requires argument\n"},
        {"help then a bad log level", {"-h", "--log-level=loud"}, 1, 2,
         "Invalid argument to --log-level: loud\n"},
        {"bad machine word", {"-m", "x", "file"}, 0, 1, "Invalid machine argument: expected [a]<n>\n"},
        {"rest of cluster is a bad machine", {"-ms"}, 0, 1, "Invalid machine argument: expected [a]<n>\n"},
        {"log level followed by an option", {"--log-level", "--list"}, 0, 1,
         "Invalid argument to --log-level: --list\n"},
        {"machine followed by an option", {"-m", "--list"}, 0, 1,
         "Invalid machine argument: expected [a]<n>\n"},
        {"nothing after the refusal is looked at", {"-l", "--log-level=loud", "-p", "f"}, 1, 2,
         "Invalid argument to --log-level: loud\n"},
        {"bad later occurrence", {"-m", "0", "-m", "b"}, 1, 2,
         "Invalid machine argument: expected [a]<n>\n"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.label);
        Words words(c.words);
        Outcome out;
        runBoth(out, launcherTable(), words);
        EXPECT_TRUE(out.parser.failed);
        EXPECT_EQ(out.parser.optionCount, c.storedBefore);
        // The rejected occurrence takes no room in the sizing either.
        EXPECT_EQ(out.stats.bufferMax, static_cast<unsigned>(c.storedBefore + 1));
        EXPECT_EQ(out.parser.nonOptionCount, 0);
        // Stays null even for -m x file, where a word is left behind the refusal.
        EXPECT_EQ(out.parser.nonOptions, nullptr);
        EXPECT_EQ(out.firstPassCalls, c.checksPerPass);
        expectChecksInBothPasses(out);
        // The text appears once although the check refused in both passes, because the sizing pass
        // asks without report.
        EXPECT_STREQ(checkLog.messages, c.message);
        expectListsMatchBuffer(out);
    }
}

// What follows the = is a candidate even if it is empty, so a check can tell --machine= from a
// bare --machine.
TEST(OptionParser, EmptyAttachedArgumentIsNotNull) {
    Words words{"--machine="};
    Outcome out;
    runBoth(out, launcherTable(), words);
    ASSERT_EQ(checkLog.callCount, 2);
    // Offset 10 is the terminator behind the ten characters of --machine=.
    EXPECT_EQ(checkLog.calls[0].arg, words.at(0, 10));
    EXPECT_STREQ(checkLog.calls[0].arg, "");
}

// Options with their consumed arguments, and a double dash, move to the front, and both groups
// keep their own order. For a -m 0 b --list c the order 1 2 4 0 3 5 gives -m 0 --list a b c, with
// the non-options from place 3.
TEST(OptionParser, Permute) {
    struct PermuteCase {
        const char* label;
        std::vector<const char*> words;
        std::vector<int> order;  // the original word at each place afterwards
        int optionCount;
        int nonOptionCount;
        int nonOptionsAt;
    };
    const PermuteCase cases[] = {
        {"options gather in front", {"a", "-m", "0", "b", "--list", "c"}, {1, 2, 4, 0, 3, 5}, 2, 3, 3},
        {"double dash moves in front", {"a", "--", "-m"}, {1, 0, 2}, 0, 2, 1},
        {"consumed argument follows its option", {"a", "b", "-lm", "0", "c"}, {2, 3, 0, 1, 4}, 2, 3, 2},
        {"attached argument", {"a", "--socket=x", "b", "-p"}, {1, 3, 0, 2}, 2, 2, 2},
        {"everything behind the double dash stays", {"a", "-l", "--", "b", "-p"}, {1, 2, 0, 3, 4}, 1, 3, 2},
        {"only options", {"-l", "-m", "1"}, {0, 1, 2}, 2, 0, none},
        {"only non-options", {"a", "b"}, {0, 1}, 0, 2, 0},
    };
    for (const PermuteCase& c : cases) {
        SCOPED_TRACE(c.label);
        Words words(c.words);
        // A copy of the pointers, needed because measure reorders words.vector itself.
        const std::vector<const char*> original = words.vector;
        Settings s;
        s.permute = true;
        checkLog.clear();
        Stats stats;
        // The sizing pass is expected to do the whole move already.
        stats.measure(true, launcherTable(), words.count(), words.vector.data());
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(words.vector[i], original[c.order[i]]) << "after sizing, place " << i;
        }
        Outcome out;
        runBoth(out, launcherTable(), words, s);  // the order is already settled
        // Neither the repeated sizing nor the collecting may move anything again.
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(words.vector[i], original[c.order[i]]) << "after collecting, place " << i;
        }
        EXPECT_EQ(out.parser.optionCount, c.optionCount);
        EXPECT_EQ(out.parser.nonOptionCount, c.nonOptionCount);
        if (c.nonOptionsAt == none) {
            EXPECT_EQ(out.parser.nonOptions, nullptr);
        } else {
            EXPECT_EQ(out.parser.nonOptions, words.vector.data() + c.nonOptionsAt);
        }
        expectListsMatchBuffer(out);
    }
}

// With minAbbreviation above 0 a long name may be cut short as long as it fits one name only. --ma
// fits both machine and make-gcode and so takes the fallback row.
TEST(OptionParser, Abbreviations) {
    struct AbbreviationCase {
        const char* label;
        int minAbbreviation;
        std::vector<const char*> words;
        std::vector<Seen> seen;
        int nonOptionCount;
        int nonOptionsAt;
    };
    // In the case "too short" the unknown option consumes no argument, so the 0 behind it becomes
    // the first non-option.
    const AbbreviationCase cases[] = {
        {"long enough", 2, {"--mach", "0"}, {{Machine, 0, 0, 0, 6, 1, 0}}, 0, none},
        {"ambiguous", 1, {"--ma"}, {{Unknown, 0, 0, 0, 4, none, 0}}, 0, none},
        {"single letter, unique", 1, {"--u"}, {{Action, Upload, 0, 0, 3, none, 0}}, 0, none},
        {"with =", 3, {"--mac=0"}, {{Machine, 0, 0, 0, 5, 0, 6}}, 0, none},
        {"too short", 7, {"--mach", "0"}, {{Unknown, 0, 0, 0, 6, none, 0}}, 1, 1},
        {"a full name is no abbreviation of itself", 2, {"--make-gcode"},
         {{Action, MakeGCode, 0, 0, 12, none, 0}}, 0, none},
        {"longer than the name", 2, {"--lists"}, {{Unknown, 0, 0, 0, 7, none, 0}}, 0, none},
    };
    for (const AbbreviationCase& c : cases) {
        SCOPED_TRACE(c.label);
        Words words(c.words);
        Settings s;
        s.minAbbreviation = c.minAbbreviation;
        Outcome out;
        runBoth(out, launcherTable(), words, s);
        expectOutcome(out, words, c.seen, c.nonOptionCount, c.nonOptionsAt);
    }
}

// --print must find the row with index 2 although print-all stands earlier and begins the same
// way. --print-a fits print-all alone; --p fits both and gets the fallback row.
TEST(OptionParser, ExactNameWinsOverAbbreviation) {
    const Spec table[] = {
        {0, 0, "", "", checkNoArgument, nullptr},
        {1, 0, "", "print-all", checkNoArgument, nullptr},
        {2, 0, "", "print", checkNoArgument, nullptr},
        {0, 0, nullptr, nullptr, nullptr, nullptr},
    };
    Words words{"--print", "--print-a", "--p"};
    Settings s;
    s.minAbbreviation = 1;
    Outcome out;
    runBoth(out, table, words, s);
    expectOutcome(out, words,
                  {{2, 0, 0, 0, 7, none, 0}, {1, 0, 1, 0, 9, none, 0}, {0, 0, 2, 0, 3, none, 0}},
                  0, none);
}

// A word with one dash is tried as a long name first and read as a cluster if no name fits or
// several do. -list is one option whose length of 5 includes the dash, while -lp matches no long
// name and gives l and p.
TEST(OptionParser, SingleDashLong) {
    struct SingleDashCase {
        const char* label;
        int minAbbreviation;
        std::vector<const char*> words;
        std::vector<Seen> seen;
    };
    const SingleDashCase cases[] = {
        {"whole name", 0, {"-list"}, {{Action, List, 0, 0, 5, none, 0}}},
        {"with =", 0, {"-machine=0"}, {{Machine, 0, 0, 0, 8, 0, 9}}},
        {"argument word", 0, {"-machine", "a1"}, {{Machine, 0, 0, 0, 8, 1, 0}}},
        {"no such long name: a cluster", 0, {"-lp"},
         {{Action, List, 0, 1, 1, none, 0}, {Action, Print, 0, 2, 1, none, 0}}},
        {"abbreviated", 2, {"-li"}, {{Action, List, 0, 0, 3, none, 0}}},
        {"ambiguous abbreviation: a cluster", 1, {"-m", "a1"}, {{Machine, 0, 0, 1, 1, 1, 0}}},
        {"no long name starts so: a cluster", 1, {"-m0"}, {{Machine, 0, 0, 1, 1, 0, 2}}},
        {"two dashes still work", 0, {"--list"}, {{Action, List, 0, 0, 6, none, 0}}},
    };
    for (const SingleDashCase& c : cases) {
        SCOPED_TRACE(c.label);
        Words words(c.words);
        Settings s;
        s.singleDashLong = true;
        s.minAbbreviation = c.minAbbreviation;
        Outcome out;
        runBoth(out, launcherTable(), words, s);
        expectOutcome(out, words, c.seen, 0, none);
    }
}

// Limits 0 and 1 lie below the two occurrences on the line, 5 lies above. Dropping does not end
// the scan: x is found as the non-option in each case.
TEST(OptionParser, BufferLimitDropsLaterOccurrences) {
    struct LimitCase {
        int limit;
        std::vector<Seen> seen;
    };
    const LimitCase cases[] = {
        {1, {{Action, List, 0, 1, 1, none, 0}}},
        {0, {}},
        {5, {{Action, List, 0, 1, 1, none, 0}, {Action, Print, 1, 1, 1, none, 0}}},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        Words words{"-l", "-p", "x"};
        Settings s;
        s.bufferLimit = c.limit;
        Outcome out;
        runBoth(out, launcherTable(), words, s);
        // measure is not given the limit, so the size covers both options and the spare entry.
        EXPECT_EQ(out.stats.bufferMax, 3u);
        expectOutcome(out, words, c.seen, 1, 2);
    }
}

// A negative count runs to the first null. A positive count stops there as well, so in -l, null, x
// with count 3 the x is not reached. Words past the count are left alone.
TEST(OptionParser, CountsOtherThanTheWholeVector) {
    struct CountCase {
        const char* label;
        std::vector<const char*> words;
        int count;
        std::vector<Seen> seen;
        int nonOptionCount;
        int nonOptionsAt;
    };
    const CountCase cases[] = {
        {"negative: up to the null", {"-l", "-m", "0", nullptr, "-p"}, -1,
         {{Action, List, 0, 1, 1, none, 0}, {Machine, 0, 1, 1, 1, 2, 0}}, 0, none},
        {"negative: non-options up to the null", {"-l", "x", "y", nullptr, "z"}, -1,
         {{Action, List, 0, 1, 1, none, 0}}, 2, 1},
        {"positive over a null element", {"-l", nullptr, "x"}, 3, {{Action, List, 0, 1, 1, none, 0}}, 0, none},
        {"shorter than the vector", {"-l", "-p"}, 1, {{Action, List, 0, 1, 1, none, 0}}, 0, none},
        {"shorter, ending in non-options", {"x", "y", "z"}, 2, {}, 2, 0},
        {"zero", {"-l"}, 0, {}, 0, none},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.label);
        Words words(c.words);
        Settings s;
        // Without this, runBoth would use the full length and ignore count.
        s.wholeCount = false;
        s.count = c.count;
        Outcome out;
        runBoth(out, launcherTable(), words, s);
        expectOutcome(out, words, c.seen, c.nonOptionCount, c.nonOptionsAt);
    }
}

// The 0 is in the vector but outside the count, so -m is the last word and its check sees null and
// refuses.
TEST(OptionParser, CountOfOneOffersNoFollowingElement) {
    Words words{"-m", "0"};
    Settings s;
    s.wholeCount = false;
    s.count = 1;
    Outcome out;
    runBoth(out, launcherTable(), words, s);
    EXPECT_TRUE(out.parser.failed);
    ASSERT_EQ(checkLog.callCount, 2);
    EXPECT_EQ(checkLog.calls[0].arg, nullptr);
    EXPECT_EQ(checkLog.calls[1].arg, nullptr);
}

// A null vector counts as empty whatever the count says. The casts choose between the overloads
// for const char** and char**, which a bare nullptr would leave ambiguous.
TEST(OptionParser, NullVectorHasNoElements) {
    Stats stats;
    stats.measure(false, launcherTable(), 3, static_cast<const char**>(nullptr));
    EXPECT_EQ(stats.bufferMax, 1u);
    // Seven entries cover the launcher's indexes, and one is enough for a buffer in which nothing
    // is stored.
    Occurrence byIndex[7], buffer[1];
    Parser parser;
    parser.collect(true, launcherTable(), -1, static_cast<const char**>(nullptr), byIndex, buffer);
    EXPECT_FALSE(parser.failed);
    EXPECT_EQ(parser.optionCount, 0);
    EXPECT_EQ(parser.nonOptions, nullptr);
}

// A null element ends the vector: it may be offered to a check, but never consumed, even when a
// negative count claims a following element or when the check accepts anything.
TEST(OptionParser, NullElementIsNeverConsumed) {
    const Spec table[] = {
        {1, 0, "x", "xx", acceptAnything, nullptr},
        {0, 0, nullptr, nullptr, nullptr, nullptr},
    };
    struct NullCase {
        const char* word;
        // 2 claims the null as an element of the line; -1 leaves it to the null to end the line.
        int count;
        bool permute;
    };
    const NullCase cases[] = {
        {"-x", -1, false}, {"--xx", -1, false}, {"-x", 2, false}, {"-x", -1, true}, {"--xx", 2, true},
    };
    for (const NullCase& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " count " + std::to_string(c.count));
        // Exactly two elements, so a step past the null runs off the allocation.
        std::string word = c.word;
        std::vector<const char*> vector{word.c_str(), nullptr};
        vector.shrink_to_fit();
        checkLog.clear();
        Stats stats;
        stats.measure(c.permute, table, c.count, vector.data());
        EXPECT_EQ(stats.bufferMax, 2u);
        std::vector<Occurrence> byIndex(stats.optionsMax), buffer(stats.bufferMax);
        Parser parser;
        parser.collect(c.permute, table, c.count, vector.data(), byIndex.data(), buffer.data());
        EXPECT_FALSE(parser.failed);
        EXPECT_EQ(parser.optionCount, 1);
        // The check accepted the null, yet the occurrence is stored as one without an argument.
        EXPECT_EQ(buffer[0].arg, nullptr);
        EXPECT_EQ(parser.nonOptionCount, 0);
        ASSERT_EQ(checkLog.callCount, 2);
        EXPECT_EQ(checkLog.calls[1].arg, nullptr) << "the check sees the null candidate";
        EXPECT_EQ(vector[0], word.c_str());
    }
}

// In -kl the l is offered to k as its argument, skipped, and then parsed as a letter of its own.
// Behind --keep the y is skipped and ends up as the non-option at place 2.
TEST(OptionParser, SkippedVerdictLeavesTheClusterGoing) {
    const Spec table[] = {
        {1, 0, "k", "keep", skipAlways, nullptr},
        {2, 0, "l", "", checkNoArgument, nullptr},
        {0, 0, nullptr, nullptr, nullptr, nullptr},
    };
    Words words{"-kl", "--keep", "y"};
    Outcome out;
    runBoth(out, table, words);
    expectOutcome(out, words,
                  {{1, 0, 0, 1, 1, none, 0}, {2, 0, 0, 2, 1, none, 0}, {1, 0, 1, 0, 6, none, 0}}, 1, 2);
}

// No row here has two empty names to serve as a fallback, so x, z and --nope leave no occurrence.
// The l between them is still found, at offset 2 of -xlz.
TEST(OptionParser, TableWithoutFallbackDropsUnknownOptions) {
    const Spec table[] = {
        {0, 0, "l", "list", checkNoArgument, nullptr},
        {1, 0, "s", "", checkRequiredArgument, nullptr},
        {0, 0, nullptr, nullptr, nullptr, nullptr},
    };
    Words words{"-xlz", "--nope", "-s", "v", "y"};
    Outcome out;
    runBoth(out, table, words);
    expectOutcome(out, words, {{0, 0, 0, 2, 1, none, 0}, {1, 0, 2, 1, 1, 3, 0}}, 1, 4);
    EXPECT_EQ(out.firstPassCalls, 2) << "dropped options are not checked";
}

// Behind a single dash, = and - can be option letters. The = at offset 1 matches index 1 and the
// dash at offset 2 matches index 2; no argument is split off at the =.
TEST(OptionParser, AnyCharacterButNulIsALetter) {
    const Spec table[] = {
        {0, 0, "", "", checkNoArgument, nullptr},
        {1, 0, "=", "", checkNoArgument, nullptr},
        {2, 0, "-", "", checkNoArgument, nullptr},
        {0, 0, nullptr, nullptr, nullptr, nullptr},
    };
    Words words{"-=-"};
    Outcome out;
    runBoth(out, table, words);
    expectOutcome(out, words, {{1, 0, 0, 1, 1, none, 0}, {2, 0, 0, 2, 1, none, 0}}, 0, none);
}

// The letter b and the name same occur in both rows, so both options must report index 3, that of
// the earlier row.
TEST(OptionParser, FirstMatchInTableOrderWins) {
    const Spec table[] = {
        {3, 0, "ab", "same", checkNoArgument, nullptr},
        {4, 0, "b", "same", checkNoArgument, nullptr},
        {0, 0, nullptr, nullptr, nullptr, nullptr},
    };
    Words words{"-b", "--same"};
    Outcome out;
    runBoth(out, table, words);
    expectOutcome(out, words, {{3, 0, 0, 1, 1, none, 0}, {3, 0, 1, 0, 6, none, 0}}, 0, none);
}

// An action that records what the scan hands it, and can refuse.
struct RecordingAction : Parser::Action {
    int occurrences = 0;
    // Number of the occurrence to refuse, counted from 0; -1 matches none.
    int refuseAt = -1;
    int endCalls = 0;
    // Stays -1 until onEnd runs, so a count of 0 can be told from no call.
    int endCount = -1;
    const char** endRest = nullptr;
    bool endResult = true;

    // Compares the number before the increment, so the refused occurrence is counted too: with
    // refuseAt 0 the first call returns false and occurrences is 1.
    bool onOccurrence(Occurrence&) override { return occurrences++ != refuseAt; }
    bool onEnd(int count, const char** rest) override {
        ++endCalls;
        endCount = count;
        endRest = rest;
        return endResult;
    }
};

// scan returns false if either callback does. A refused occurrence also keeps onEnd from being
// called, while a line without words still reaches it, with a count of 0.
TEST(OptionParser, ScanResultComesFromTheAction) {
    Words words{"-l", "-p", "f"};
    RecordingAction refuses;
    refuses.refuseAt = 0;
    EXPECT_FALSE(Parser::scan(false, launcherTable(), words.count(), words.vector.data(), refuses,
                              false, false, 0));
    EXPECT_EQ(refuses.occurrences, 1);
    EXPECT_EQ(refuses.endCalls, 0);

    RecordingAction endsFalse;
    endsFalse.endResult = false;
    EXPECT_FALSE(Parser::scan(false, launcherTable(), words.count(), words.vector.data(),
                              endsFalse, false, false, 0));
    EXPECT_EQ(endsFalse.occurrences, 2);
    EXPECT_EQ(endsFalse.endCalls, 1);
    EXPECT_EQ(endsFalse.endCount, 1);
    // Place 2 holds f, the first word that is not an option.
    EXPECT_EQ(endsFalse.endRest, words.vector.data() + 2);

    RecordingAction empty;
    EXPECT_TRUE(Parser::scan(false, launcherTable(), 0, words.vector.data(), empty, false, false, 0));
    EXPECT_EQ(empty.endCalls, 1);
    EXPECT_EQ(empty.endCount, 0);
}

// The counter starts one below the largest int: -l raises it to INT_MAX, and -p has to be refused
// instead of counted, which makes scan return false.
TEST(OptionParser, CounterStopsAtTheLargestInt) {
    Words words{"-l", "-p"};
    unsigned counter = INT_MAX - 1;
    Stats::CountOptionsAction action(&counter);
    EXPECT_FALSE(Parser::scan(false, launcherTable(), words.count(), words.vector.data(), action,
                              false, false, 0));
    EXPECT_EQ(counter, static_cast<unsigned>(INT_MAX));

    Stats stats;
    // measure goes on from the value already there; if it began afresh, the result would be 3.
    stats.bufferMax = INT_MAX;
    stats.measure(false, launcherTable(), words.count(), words.vector.data());
    EXPECT_EQ(stats.bufferMax, static_cast<unsigned>(INT_MAX));
}

// With optionCount at INT_MAX no further occurrence can be counted. Without a limit the next one
// ends the scan; with a limit of 3 it is dropped and the scan may go on. Neither call may touch
// the storage, so one buffer entry is enough.
TEST(OptionParser, StoreRefusesPastTheLargestInt) {
    Parser results;
    results.optionCount = INT_MAX;
    Occurrence byIndex[7], buffer[1];
    Parser::StoreOptionAction store(&results, byIndex, buffer, -1);
    Occurrence o(&launcherTable()[6], "l", nullptr);
    EXPECT_FALSE(store.onOccurrence(o));
    Parser::StoreOptionAction limited(&results, byIndex, buffer, 3);
    EXPECT_TRUE(limited.onOccurrence(o)) << "the limit drops without ending the scan";
    EXPECT_FALSE(buffer[0].isPresent());
    EXPECT_FALSE(byIndex[5].isPresent());
}

// The storing action reached through the plain interface stores what collect stores, and its
// copies measure the name afresh.
TEST(OptionParser, StoreActionThroughTheInterface) {
    Words words{"--machine=1", "-l", "--machine", "2", "f"};
    // Three entries for the scan and a fourth for the occurrence added by hand below.
    Occurrence byIndex[7], buffer[4];
    Parser results;
    Parser::StoreOptionAction store(&results, byIndex, buffer, -1);
    checkLog.clear();
    EXPECT_TRUE(Parser::scan(false, launcherTable(), words.count(), words.vector.data(), store,
                             false, true, 0));
    EXPECT_EQ(results.optionCount, 3);
    EXPECT_EQ(results.nonOptionCount, 1);
    EXPECT_EQ(results.nonOptions, words.vector.data() + 4);
    EXPECT_EQ(byIndex[4].nameLength, 9);
    EXPECT_EQ(byIndex[4].arg, words.at(0, 10));
    // byIndex[4] stands in for the first --machine in buffer[0], and buffer[1] is -l, so the
    // second --machine is buffer[2].
    EXPECT_EQ(byIndex[4].next, &buffer[2]);
    EXPECT_EQ(buffer[2].arg, words.at(3, 0));

    Occurrence odd(&launcherTable()[1], "--help", nullptr);
    // A length that does not fit the name; the stored copies must show 6, the length of --help.
    odd.nameLength = 99;
    EXPECT_TRUE(store.onOccurrence(odd));
    EXPECT_EQ(buffer[3].nameLength, 6);
    EXPECT_EQ(byIndex[1].nameLength, 6);
}

// The second onEnd, with a count of 0, must leave the earlier count and address in place. The
// storage may be null because no occurrence is passed in.
TEST(OptionParser, StoreKeepsNonOptionsOnlyWhenThereAreSome) {
    Parser results;
    Parser::StoreOptionAction store(&results, nullptr, nullptr, -1);
    const char* words[] = {"a", "b"};
    EXPECT_TRUE(store.onEnd(2, words));
    EXPECT_TRUE(store.onEnd(0, words + 1));
    EXPECT_EQ(results.nonOptionCount, 2);
    EXPECT_EQ(results.nonOptions, words);
}

// The expected size is the largest index before the terminator plus 2, unless optionsMax already
// holds more: 9 gives 11, a start of 20 stays 20, and the 77 behind the terminator does not count.
TEST(OptionParser, MeasureCoversTheLargestIndex) {
    const Spec terminatorOnly[] = {{0, 0, nullptr, nullptr, nullptr, nullptr},
                                   {99, 0, "z", "z", checkNoArgument, nullptr}};
    const Spec unordered[] = {
        {3, 0, "a", "", checkNoArgument, nullptr},
        {9, 0, "b", "", checkNoArgument, nullptr},
        {2, 0, "c", "", checkNoArgument, nullptr},
        {40, 0, nullptr, nullptr, nullptr, nullptr},
        {77, 0, "d", "", checkNoArgument, nullptr},
    };
    // Indices at the top of the range wrap around when raised, so the row order decides.
    const Spec wrapping[] = {
        {UINT_MAX - 1, 0, "a", "", checkNoArgument, nullptr},
        {3, 0, "b", "", checkNoArgument, nullptr},
        {0, 0, nullptr, nullptr, nullptr, nullptr},
    };
    struct MeasureCase {
        const char* label;
        const Spec* table;
        unsigned start;
        unsigned expected;
    };
    // In the wrapping case UINT_MAX - 1 plus 2 comes to 0, so the next row, with index 3, settles
    // the result at 5.
    const MeasureCase cases[] = {
        {"launcher", launcherTable(), 1, 7},
        {"terminator only", terminatorOnly, 1, 2},
        {"stops at the terminator", unordered, 1, 11},
        {"already large enough", unordered, 20, 20},
        {"one short", unordered, 10, 11},
        {"wrapping index", wrapping, 1, 5},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.label);
        Stats stats;
        stats.optionsMax = c.start;
        // Without words only the table affects the sizes, and bufferMax keeps its 1.
        stats.measure(false, c.table, 0, static_cast<const char**>(nullptr));
        EXPECT_EQ(stats.optionsMax, c.expected);
        EXPECT_EQ(stats.bufferMax, 1u);
    }
}

// A second collect into used storage adds to it. again is a new Parser and must take account of
// the filled entries: its options go to buffer[2] and buffer[3], and its count of 4 includes the
// two from before.
TEST(OptionParser, CollectExtendsAFilledBuffer) {
    Words first{"-l", "-m", "0"};
    Words second{"-p", "-m", "a1"};
    // Four occurrences are stored, and empty entries remain behind them.
    Occurrence byIndex[7], buffer[6];
    Parser parser;
    parser.collect(false, launcherTable(), first.count(), first.vector.data(), byIndex, buffer);
    Parser again;
    again.collect(false, launcherTable(), second.count(), second.vector.data(), byIndex, buffer);
    EXPECT_EQ(again.optionCount, 4);
    EXPECT_EQ(buffer[2].name, second.at(0, 1));
    // The head stays the -l of the first line; the -p of the second is linked behind it.
    EXPECT_EQ(byIndex[5].spec->type, List);
    EXPECT_EQ(byIndex[5].next, &buffer[2]);
    EXPECT_STREQ(byIndex[4].arg, "0");
    EXPECT_EQ(byIndex[4].next, &buffer[3]);
    // The prev of the head is the flagged closing link, which leads to the last member.
    EXPECT_STREQ(untag(byIndex[4].prev)->arg, "a1");
}

// The same passes for a char** such as main receives. Permuting x -m a2 --print gives -m a2
// --print x, so w0 ends up at place 3.
TEST(OptionParser, CharVectorOverloads) {
    char w0[] = "x", w1[] = "-m", w2[] = "a2", w3[] = "--print";
    char* argv[] = {w0, w1, w2, w3, nullptr};
    Stats stats;
    stats.measure(true, launcherTable(), 4, argv);
    EXPECT_EQ(stats.bufferMax, 3u);
    Occurrence byIndex[7], buffer[3];
    Parser parser;
    parser.collect(true, launcherTable(), 4, argv, byIndex, buffer);
    EXPECT_EQ(parser.optionCount, 2);
    EXPECT_EQ(byIndex[4].arg, w2);
    EXPECT_EQ(argv[3], w0);
    EXPECT_EQ(parser.nonOptions, const_cast<const char**>(argv + 3));
    RecordingAction action;
    // Finds both options without permute because collect has left them in front.
    EXPECT_TRUE(Parser::scan(false, launcherTable(), 4, argv, action, false, false, 0));
    EXPECT_EQ(action.occurrences, 2);
}

// ---- Occurrences and their lists.

TEST(Occurrence, EmptyOccurrence) {
    // An empty occurrence has a null spec, but its links are not null: they lead back to itself,
    // flagged.
    Occurrence o;
    EXPECT_FALSE(o.isPresent());
    EXPECT_EQ(o.spec, nullptr);
    EXPECT_EQ(o.name, nullptr);
    EXPECT_EQ(o.arg, nullptr);
    EXPECT_EQ(o.nameLength, 0);
    EXPECT_TRUE(flagged(o.next));
    EXPECT_TRUE(flagged(o.prev));
    EXPECT_EQ(untag(o.next), &o);
    EXPECT_EQ(untag(o.prev), &o);
}

// A name with a leading dash runs up to the first = or the end, dashes included, so --a=b=c gives
// 3. Without a dash it is a single letter, so m0, =x and x=y give 1.
TEST(Occurrence, NameLength) {
    struct LengthCase {
        const char* name;
        int length;
    };
    const LengthCase cases[] = {
        {nullptr, 0}, {"--machine=0", 9}, {"--help", 6}, {"m0", 1}, {"--=x", 2}, {"-list", 5},
        {"-machine=0", 8}, {"-", 1}, {"=x", 1}, {"x=y", 1}, {"--a=b=c", 3},
    };
    const Spec* row = &launcherTable()[1];
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name == nullptr ? "null" : c.name);
        Occurrence o(row, c.name, "arg");
        EXPECT_EQ(o.nameLength, c.length);
        EXPECT_TRUE(o.isPresent());
        EXPECT_EQ(untag(o.next), &o);
        EXPECT_TRUE(flagged(o.prev));
    }
}

// Builds first..last through append calls made on different members.
struct FourInAList {
    Occurrence o[4];
    FourInAList() {
        // All four are assigned before the first append, as assigning to a linked member would
        // make it lone again.
        for (int i = 0; i < 4; ++i) o[i] = Occurrence(&launcherTable()[1], "--help", nullptr);
        o[0].append(&o[1]);
        o[1].append(&o[2]);
        o[2].append(&o[3]);
    }
};

TEST(Occurrence, AppendFromAnyMember) {
    FourInAList list;
    Occurrence* o = list.o;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(flagged(o[i].next), i == 3);
        EXPECT_EQ(flagged(o[i].prev), i == 0);
        // Without their flags the links form a ring: member 3 is followed by 0, and (i + 3) % 4 is
        // the member before, so 3 for member 0.
        EXPECT_EQ(untag(o[i].next), &o[(i + 1) % 4]);
        EXPECT_EQ(untag(o[i].prev), &o[(i + 3) % 4]);
    }
}

TEST(Occurrence, CopiesAreLone) {
    FourInAList list;
    // A length that the name would not give, so that a copied field can be told from a measured
    // one.
    list.o[2].nameLength = 42;
    const Occurrence before2 = list.o[2];

    Occurrence copied(list.o[2]);
    Occurrence assigned;
    assigned = list.o[2];
    for (const Occurrence* c : {&copied, &assigned}) {
        EXPECT_EQ(c->spec, list.o[2].spec);
        EXPECT_EQ(c->name, list.o[2].name);
        EXPECT_EQ(c->nameLength, 6) << "computed afresh from the name";
        // Each copy links to its own address, flagged, and not into the list of its source.
        EXPECT_EQ(c->next, reinterpret_cast<Occurrence*>(reinterpret_cast<std::uintptr_t>(c) | 1));
        EXPECT_EQ(c->prev, c->next);
    }
    EXPECT_EQ(before2.nameLength, 6);
    // The source's list is untouched.
    EXPECT_EQ(list.o[1].next, &list.o[2]);
    EXPECT_EQ(list.o[3].prev, &list.o[2]);
    EXPECT_EQ(list.o[2].nameLength, 42);

    // Assigning over a member turns it into a lone occurrence.
    list.o[3] = Occurrence();
    EXPECT_FALSE(list.o[3].isPresent());
    EXPECT_EQ(untag(list.o[3].next), &list.o[3]);
}

// ---- The two passes allocate nothing.

struct AllocationLine {
    // Places without a word are null. The pointers are not const because permuting reorders them
    // in place.
    const char* words[8];
    int count;
    bool permute;
    int minAbbreviation;
    bool singleDashLong;
};

// Covers a plain line, a permuted one, one with abbreviations and a negative count, and a refusal,
// whose message goes through CheckLog::say.
TEST(OptionParser, PassesAllocateNothing) {
    AllocationLine lines[] = {
        {{"-s", "unix:/tmp/t.sock", "-m", "a0", "--log-level=info", "--print", "model.stl"}, 7, false, 0, false},
        {{"a", "-lp", "--machine", "1", "b", "--", "-c"}, 7, true, 0, false},
        {{"--mach=2", "-li", "--x", "-zq", "-m", nullptr}, -1, false, 2, true},
        {{"-m"}, 1, false, 0, false},
    };
    // Fetched before counting starts, so building the table is not charged to a pass.
    const Spec* table = launcherTable();
    for (AllocationLine& line : lines) {
        checkLog.clear();
        const long before = allocation::count();
        Stats stats;
        stats.measure(line.permute, table, line.count, line.words, line.minAbbreviation,
                      line.singleDashLong);
        // Arrays, because a vector would allocate between the two counts. The expectations below
        // compare their length with the measured sizes.
        Occurrence byIndex[16];
        Occurrence buffer[16];
        Parser parser;
        parser.collect(line.permute, table, line.count, line.words, byIndex, buffer,
                       line.minAbbreviation, line.singleDashLong);
        // Read before the expectations, which may allocate themselves.
        const long after = allocation::count();
        EXPECT_EQ(after - before, 0) << line.words[0];
        EXPECT_LE(stats.bufferMax, 16u);
        EXPECT_LE(stats.optionsMax, 16u);
    }
    // The counter itself works.
    const long before = allocation::count();
    ::operator delete(::operator new(4));
    // A direct call of operator new, unlike a new expression, may not be optimised away, so
    // exactly one is due.
    EXPECT_EQ(allocation::count() - before, 1);
}

}  // namespace
