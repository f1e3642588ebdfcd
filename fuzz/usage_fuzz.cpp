// Feeds the usage printer random help texts and layout parameters.
//
// Input: byte 0 picks the width (a small one from itself, or below 16 a large one from bytes 1
// and 2 that may need clamping), bytes 3 and 4 give the two percentages, and the rest holds the
// help texts, separated by NUL bytes; a text that is exactly "\x01" stands for an entry with a
// null help (a table break). Tabs, vertical tabs, newlines, runs of spaces and broken UTF-8 all
// come from the raw bytes.
//
// Checked: every writer call has a count of 0 or more and points either into one help text or
// at a lone newline or space; and when no row has more than 8 cells, the printer loses and
// invents nothing: apart from blanks and separators, the output holds exactly the input's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "option/option.h"

namespace {

using option::Spec;
using option::PrintUsageImplementation::IStringWriter;

const std::size_t maxEntries = 256;

struct CheckingWriter : IStringWriter {
    const char* textBegin = nullptr;
    const char* textEnd = nullptr;
    long histogram[256] = {};

    void write(const char* text, int byteCount) override {
        if (byteCount < 0) std::abort();
        if (byteCount == 0) return;
        const bool insideHelp = text >= textBegin && text + byteCount <= textEnd &&
                                std::memchr(text, '\0', byteCount) == nullptr;
        const bool blank = byteCount == 1 && (*text == '\n' || *text == ' ');
        if (!insideHelp && !blank) std::abort();
        for (int i = 0; i < byteCount; ++i) ++histogram[static_cast<unsigned char>(text[i])];
    }
};

bool isBlankOrSeparator(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\v' || byte == '\n';
}

// Rows with more than 8 cells lose their extra cells by design.
bool allRowsFit(const char* text) {
    int tabs = 0;
    for (; *text != '\0'; ++text) {
        if (*text == '\n') tabs = 0;
        if (*text == '\t' && ++tabs > 7) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t header = 5;
    if (size < header) return 0;
    const int width = data[0] < 16 ? (data[1] << 8 | data[2]) - 100 : data[0] - 30;
    const int minPercent = data[3] - 50;
    const int ownLinePercent = data[4] - 50;

    // The help texts live in one NUL-separated buffer that ends in a NUL.
    std::vector<char> text(data + header, data + size);
    text.push_back('\0');

    std::vector<Spec> table;
    long expected[256] = {};
    bool checkContents = true;
    const char* start = text.data();
    const char* const end = text.data() + text.size();
    while (start < end && table.size() < maxEntries) {
        const std::size_t length = std::strlen(start);
        const bool tableBreak = length == 1 && *start == '\x01';
        table.push_back(Spec{0, 0, "", "", nullptr, tableBreak ? nullptr : start});
        if (!tableBreak) {
            checkContents = checkContents && allRowsFit(start);
            for (std::size_t i = 0; i < length; ++i) ++expected[static_cast<unsigned char>(start[i])];
        }
        start += length + 1;
    }
    if (start < end) checkContents = false;  // entries beyond the limit are not printed
    table.push_back(Spec{0, 0, nullptr, nullptr, nullptr, nullptr});

    CheckingWriter writer;
    writer.textBegin = text.data();
    writer.textEnd = end;
    option::writeUsage(writer, table.data(), width, minPercent, ownLinePercent);

    if (checkContents) {
        for (int byte = 0; byte < 256; ++byte) {
            if (isBlankOrSeparator(static_cast<unsigned char>(byte))) continue;
            if (writer.histogram[byte] != expected[byte]) std::abort();
        }
    }
    return 0;
}
