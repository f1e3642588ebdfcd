// Fuzz target of the option engine. The input becomes a small option table and an argument
// vector; both passes run over them, and the results are checked against what must always hold:
// every name and argument points into the vector's strings, the lists under each index are
// sound, and the vector only ever gets reordered.
//
// Input layout: one settings byte, then lines. Lines up to the first empty one are table rows
// (first byte: check kind and index; then short names, a blank, the long name); the remaining
// lines are the vector's elements, where a line holding just \x01 stands for a null element.
#include "option/option.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using option::Occurrence;

struct Region {
    const char* begin;
    const char* end;  // the terminating NUL, which an empty attached argument may point at
};

std::vector<Region> regions;  // of the current input, for the checks to judge pointers

void require(bool condition) {
    if (!condition) std::abort();
}

bool inVector(const char* p) {
    for (const Region& r : regions) {
        if (p >= r.begin && p <= r.end) return true;
    }
    return false;
}

int expectedNameLength(const char* name) {
    if (name == nullptr) return 0;
    if (name[0] != '-') return 1;
    const char* end = name + 1;
    while (*end != '\0' && *end != '=') ++end;
    return static_cast<int>(end - name);
}

void requireSound(const Occurrence& o) {
    require(o.spec != nullptr);
    require(o.name != nullptr && inVector(o.name));
    require(o.arg == nullptr || inVector(o.arg));
    require(o.nameLength == expectedNameLength(o.name));
}

option::ArgVerdict checkNone(const Occurrence& o, bool) {
    requireSound(o);
    return option::NoArgument;
}
option::ArgVerdict checkRequired(const Occurrence& o, bool) {
    requireSound(o);
    return o.arg != nullptr && o.arg[0] != '\0' ? option::Accepted : option::Rejected;
}
option::ArgVerdict checkAnything(const Occurrence& o, bool) {
    requireSound(o);
    return option::Accepted;
}
option::ArgVerdict checkSkip(const Occurrence& o, bool) {
    requireSound(o);
    return option::Skipped;
}
option::ArgVerdict checkNoDash(const Occurrence& o, bool) {
    requireSound(o);
    return o.arg != nullptr && o.arg[0] == '-' ? option::Skipped : option::Accepted;
}
option::ArgVerdict checkRejectX(const Occurrence& o, bool) {
    requireSound(o);
    return o.arg != nullptr && o.arg[0] == 'x' ? option::Rejected : option::NoArgument;
}

const option::ArgCheck checks[] = {checkNone,   checkRequired, checkAnything,
                                   checkSkip,   checkNoDash,   checkRejectX};

constexpr std::size_t maxRows = 8;
constexpr std::size_t maxElements = 24;

const Occurrence* untag(const Occurrence* link) {
    return reinterpret_cast<const Occurrence*>(reinterpret_cast<std::uintptr_t>(link) &
                                               ~std::uintptr_t(1));
}
bool flagged(const Occurrence* link) { return (reinterpret_cast<std::uintptr_t>(link) & 1) != 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t settings = data[0];
    const bool permute = settings & 1;
    const bool singleDashLong = settings & 2;
    const int minAbbreviation = (settings >> 2) & 3;
    const int limits[] = {-1, 0, 1, 3};
    const int bufferLimit = limits[(settings >> 4) & 3];
    const int countMode = settings >> 6;

    std::vector<std::string> lines;
    {
        std::string line;
        for (std::size_t i = 1; i < size; ++i) {
            if (data[i] == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line.push_back(static_cast<char>(data[i]));
            }
        }
        lines.push_back(line);
    }

    // Rows: short names and long name kept apart, so each has its own NUL-terminated storage.
    std::vector<std::string> shortNames, longNames;
    std::vector<unsigned char> rowKinds;
    std::size_t at = 0;
    for (; at < lines.size() && !lines[at].empty(); ++at) {
        if (rowKinds.size() == maxRows) continue;
        const std::string& line = lines[at];
        rowKinds.push_back(static_cast<unsigned char>(line[0]));
        const std::string body = line.substr(1);
        const std::size_t blank = body.find(' ');
        shortNames.push_back(blank == std::string::npos ? body : body.substr(0, blank));
        longNames.push_back(blank == std::string::npos ? std::string() : body.substr(blank + 1));
    }
    std::vector<option::Spec> table;
    for (std::size_t r = 0; r < rowKinds.size(); ++r) {
        table.push_back(option::Spec{static_cast<unsigned>((rowKinds[r] >> 3) & 7), static_cast<int>(r),
                                     shortNames[r].c_str(), longNames[r].c_str(),
                                     checks[rowKinds[r] % 6], nullptr});
    }
    table.push_back(option::Spec{0, 0, nullptr, nullptr, nullptr, nullptr});

    std::vector<std::string> words;
    std::vector<bool> isNull;
    for (++at; at < lines.size() && words.size() < maxElements; ++at) {
        isNull.push_back(lines[at] == "\x01");
        words.push_back(lines[at]);
    }
    std::vector<const char*> vector;
    regions.clear();
    std::size_t letters = 0;
    for (std::size_t w = 0; w < words.size(); ++w) {
        const char* text = isNull[w] ? nullptr : words[w].c_str();
        vector.push_back(text);
        if (text != nullptr) {
            regions.push_back(Region{text, text + std::strlen(text)});
            letters += std::strlen(text);
        }
    }
    vector.push_back(nullptr);  // negative counts run up to here
    const int elements = static_cast<int>(words.size());
    const int counts[] = {elements, -1, elements > 0 ? elements - 1 : 0, elements};
    const int count = counts[countMode];
    const std::vector<const char*> original = vector;

    option::Stats stats;
    stats.measure(permute, table.data(), count, vector.data(), minAbbreviation, singleDashLong);
    for (std::size_t r = 0; r + 1 < table.size(); ++r) require(table[r].index < stats.optionsMax);
    const unsigned measured = stats.bufferMax - 1;
    require(measured <= letters);

    // With permute the collecting pass sees another order and may find more occurrences than
    // were measured; every occurrence takes at least one character, which bounds them all.
    std::vector<Occurrence> byIndex(stats.optionsMax);
    std::vector<Occurrence> buffer(std::max<std::size_t>(stats.bufferMax, letters + 1));
    option::Parser parser;
    parser.collect(permute, table.data(), count, vector.data(), byIndex.data(), buffer.data(),
                   minAbbreviation, singleDashLong, bufferLimit);

    require(parser.optionCount >= 0 && static_cast<std::size_t>(parser.optionCount) < buffer.size());
    require(!buffer[parser.optionCount].isPresent());
    if (bufferLimit >= 0) require(parser.optionCount <= bufferLimit);
    if (!permute) {
        const unsigned expected = bufferLimit >= 0 ? std::min<unsigned>(measured, bufferLimit) : measured;
        require(static_cast<unsigned>(parser.optionCount) == expected);
        require(vector == original);
    }
    std::vector<const char*> sortedBefore = original, sortedAfter = vector;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(sortedAfter.begin(), sortedAfter.end());
    require(sortedBefore == sortedAfter);

    int members = 0;
    for (int i = 0; i < parser.optionCount; ++i) {
        requireSound(buffer[i]);
        require(buffer[i].spec >= table.data() && buffer[i].spec < table.data() + table.size() - 1);
    }
    for (const Occurrence& head : byIndex) {
        if (!head.isPresent()) continue;
        requireSound(head);
        const Occurrence* o = &head;
        ++members;
        while (!flagged(o->next)) {
            require(!flagged(o->next->prev) && o->next->prev == o);
            require(o->next->spec->index == head.spec->index);
            o = o->next;
            ++members;
            require(members <= parser.optionCount);
        }
        require(untag(o->next) == &head && flagged(head.prev) && untag(head.prev) == o);
    }
    require(members == parser.optionCount);

    if (parser.nonOptionCount > 0) {
        require(!parser.failed);
        const char** begin = vector.data();
        require(parser.nonOptions >= begin &&
                parser.nonOptions + parser.nonOptionCount <= begin + elements);
        if (!permute) {
            const char* first = parser.nonOptions[0];
            const bool afterDoubleDash =
                parser.nonOptions > begin && std::strcmp(parser.nonOptions[-1], "--") == 0;
            require(afterDoubleDash || first[0] != '-' || first[1] == '\0');
        }
    } else {
        require(parser.nonOptions == nullptr);
    }
    return 0;
}
