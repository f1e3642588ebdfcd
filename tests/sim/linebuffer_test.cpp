/*
 * Checks that a line buffer yields the same lines however its input is cut into chunks, and that
 * it enforces its length bound. Each table row goes through a fresh buffer, and the lines taken
 * from it are compared with the expected ones.
 */
#include "sim/linebuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the chunks in order and takes every line after each; "!" marks TooLong.
std::vector<std::string> linesOf(const std::vector<std::string>& chunks, std::size_t maxLine) {
    sim::LineBuffer buffer(maxLine);
    std::vector<std::string> lines;
    for (const std::string& chunk : chunks) {
        buffer.append(chunk.data(), chunk.size());
        std::string_view line;
        for (;;) {
            const auto next = buffer.next(line);
            if (next == sim::LineBuffer::Next::NeedMore) break;
            // Ends the whole run, so chunks after an overlong line are not fed and "!" is the last
            // entry.
            if (next == sim::LineBuffer::Next::TooLong) return lines.push_back("!"), lines;
            lines.emplace_back(line);
        }
    }
    return lines;
}

TEST(LineBuffer, SplitsLinesHoweverTheBytesArrive) {
    using Lines = std::vector<std::string>;
    const struct {
        std::vector<std::string> chunks;
        // The bound leaves out the newline: with 4, "abcd\n" passes and "abcde\n" does not.
        std::size_t maxLine;
        Lines lines;
    } cases[] = {
        {{"a\nbc\n"}, 10, Lines{"a", "bc"}},
        {{"a", "b", "c\nd", "\n"}, 10, Lines{"abc", "d"}},
        {{"\n\n"}, 10, Lines{"", ""}},
        {{"abc"}, 10, Lines{}},
        {{"abcd\n"}, 4, Lines{"abcd"}},
        {{"abcde\n"}, 4, Lines{"!"}},
        {{"ab", "cde"}, 4, Lines{"!"}},  // too long before its end arrives
        {{"ab\nabcd", "\nx"}, 4, Lines{"ab", "abcd"}},
    };
    for (const auto& c : cases) EXPECT_EQ(linesOf(c.chunks, c.maxLine), c.lines) << c.chunks.front();
}

}  // namespace
