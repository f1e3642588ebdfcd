// The option engine: one scanning routine shared by the sizing pass (Stats::measure) and the
// collecting pass (Parser::collect). It never allocates and never copies text; everything it
// hands out points into the caller's vector, and the caller owns the arrays it fills.
#include "option/option.h"

#include <climits>
#include <cstdint>

namespace option {

namespace {

// Occurrences are at least 2-byte aligned, so the lowest bit of a link is free to mark the two
// links that close a circular list.
constexpr std::uintptr_t wrapFlag = 1;

Occurrence* tagged(Occurrence* link) {
    return reinterpret_cast<Occurrence*>(reinterpret_cast<std::uintptr_t>(link) | wrapFlag);
}

Occurrence* untagged(Occurrence* link) {
    return reinterpret_cast<Occurrence*>(reinterpret_cast<std::uintptr_t>(link) & ~wrapFlag);
}

bool wraps(const Occurrence* link) {
    return (reinterpret_cast<std::uintptr_t>(link) & wrapFlag) != 0;
}

// A name that starts with a dash is a long option as typed: it runs up to its '=' (never the
// first character, so '--=x' keeps its dashes). Anything else is a single letter.
int lengthOfName(const char* name) {
    if (name == nullptr) return 0;
    if (name[0] != '-') return 1;
    const char* end = name + 1;
    while (*end != '\0' && *end != '=') ++end;
    return static_cast<int>(end - name);
}

// Makes an occurrence lone with the given fields, as a copy of one with those fields would be.
void setLone(Occurrence& to, const Spec* spec, const char* name, const char* arg,
             int nameLength) {
    to.next = tagged(&to);
    to.prev = tagged(&to);
    to.spec = spec;
    to.name = name;
    to.arg = arg;
    to.nameLength = nameLength;
}

// The first row whose long name equals the name part (up to '=' or its end). Without one, and
// when abbreviations are on, the one row whose long name the part abbreviates; an ambiguous
// abbreviation finds nothing, so the caller falls back instead of guessing. On success partEnd
// is where the part ends, which the caller needs for the argument and the name's length.
// The part is walked in step with the one name whose first letter fits, which finds partEnd on
// the way; finding it first with the C library's scans and comparing with them measured slower
// on names this short, calls included. Inlined: the call itself cost a noticeable share.
template <bool Abbreviations>
[[gnu::always_inline]] inline const Spec* findLong(const Spec* table, const char* part,
                                                   int minAbbreviation, const char*& partEnd) {
    const char first = part[0];
    if (first == '\0' || first == '=') {
        // An empty part abbreviates nothing; it can only equal an empty long name.
        partEnd = part;
        for (const Spec* row = table; row->longName != nullptr; ++row) {
            if (row->longName[0] == '\0') return row;
        }
        return nullptr;
    }
    const Spec* abbreviated = nullptr;
    const char* abbreviatedEnd = nullptr;
    bool ambiguous = false;
    for (const Spec* row = table; row->longName != nullptr; ++row) {
        const char* l = row->longName;
        if (*l != first) continue;  // most rows fail here, so test before walking
        const char* p = part;
        do {
            ++p;
            ++l;
        } while (*p == *l && *p != '\0' && *p != '=');
        if (*p != '\0' && *p != '=') continue;  // the part runs on where the name differs
        if (*l == '\0') {
            partEnd = p;
            return row;
        }
        if (Abbreviations) {
            if (abbreviated == nullptr) {
                abbreviated = row;
                abbreviatedEnd = p;
            } else {
                ambiguous = true;
            }
        }
    }
    if (!Abbreviations || abbreviated == nullptr || ambiguous ||
        abbreviatedEnd - part < minAbbreviation) {
        return nullptr;
    }
    partEnd = abbreviatedEnd;
    return abbreviated;
}

[[gnu::always_inline]] inline const Spec* findLetter(const Spec* table, char letter) {
    for (const Spec* row = table; row->shortNames != nullptr; ++row) {
        for (const char* s = row->shortNames; *s != '\0'; ++s) {
            if (*s == letter) return row;
        }
    }
    return nullptr;
}

const Spec* findFallback(const Spec* table) {
    for (const Spec* row = table; row->shortNames != nullptr; ++row) {
        if (row->shortNames[0] == '\0' && row->longName != nullptr && row->longName[0] == '\0') {
            return row;
        }
    }
    return nullptr;
}

// Brings the element at the cursor in front of the non-options collected directly before it,
// one neighbour swap at a time, so that they keep their order.
void moveInFront(const char** cursor, int collected) {
    for (int i = 0; i < collected; ++i) {
        const char* element = cursor[-i];
        cursor[-i] = cursor[-i - 1];
        cursor[-i - 1] = element;
    }
}

}  // namespace

Occurrence::Occurrence(const Spec* spec, const char* name, const char* arg)
    : next(tagged(this)), prev(tagged(this)), spec(spec), name(name), arg(arg),
      nameLength(lengthOfName(name)) {}

Occurrence::Occurrence(const Occurrence& other)
    : next(tagged(this)), prev(tagged(this)), spec(other.spec), name(other.name), arg(other.arg),
      nameLength(lengthOfName(other.name)) {}

Occurrence& Occurrence::operator=(const Occurrence& other) {
    spec = other.spec;
    name = other.name;
    arg = other.arg;
    nameLength = lengthOfName(other.name);
    next = tagged(this);
    prev = tagged(this);
    return *this;
}

bool Occurrence::isPresent() const { return spec != nullptr; }

void Occurrence::append(Occurrence* newOccurrence) {
    Occurrence* first = this;
    while (!wraps(first->prev)) first = first->prev;
    Occurrence* last = untagged(first->prev);
    last->next = newOccurrence;
    newOccurrence->prev = last;
    newOccurrence->next = tagged(first);
    first->prev = tagged(newOccurrence);
}

namespace {

// Stores one occurrence, given by its fields, as its copy would be stored.
inline bool storeFields(Parser* results, Occurrence* byIndex, Occurrence* buffer,
                        int bufferLimit, const Spec* spec, const char* name, const char* arg,
                        int nameLength) {
    int& stored = results->optionCount;
    if (bufferLimit >= 0 && stored >= bufferLimit) return true;
    if (stored == INT_MAX) return false;
    Occurrence& entry = buffer[stored];
    setLone(entry, spec, name, arg, nameLength);
    Occurrence& head = byIndex[spec->index];
    if (head.isPresent()) {
        head.append(&entry);
    } else {
        setLone(head, spec, name, arg, nameLength);
    }
    ++stored;
    return true;
}

inline bool countOne(unsigned* counter) {
    if (*counter == static_cast<unsigned>(INT_MAX)) return false;
    ++*counter;
    return true;
}

inline bool storeEnd(Parser* results, int count, const char** rest) {
    if (count > 0) {
        results->nonOptionCount = count;
        results->nonOptions = rest;
    }
    return true;
}

// How a scan reaches its action, and whether its checks may report. The public scan goes
// through the virtual interface; measure and collect know their action's exact type and carry
// its fields by value, so the calls inline, the fields can stay in registers, and the report
// flag is a constant. The occurrence's fields come along with it: the scan still holds them,
// so the storing action need not read them back from the occurrence that the check has just
// looked at.
struct AnyAction {
    Parser::Action& action;
    bool report;
    bool reports() const { return report; }
    bool onOccurrence(Occurrence& occurrence, const Spec*, const char*, const char*, int) {
        return action.onOccurrence(occurrence);
    }
    bool onEnd(int count, const char** rest) { return action.onEnd(count, rest); }
};

struct StoreAction {
    Parser* results;
    Occurrence* byIndex;
    Occurrence* buffer;
    int bufferLimit;
    static constexpr bool reports() { return true; }
    bool onOccurrence(Occurrence&, const Spec* spec, const char* name, const char* arg,
                      int nameLength) {
        return storeFields(results, byIndex, buffer, bufferLimit, spec, name, arg, nameLength);
    }
    bool onEnd(int count, const char** rest) { return storeEnd(results, count, rest); }
};

struct CountAction {
    unsigned* counter;
    static constexpr bool reports() { return false; }
    bool onOccurrence(Occurrence&, const Spec*, const char*, const char*, int) {
        return countOne(counter);
    }
    bool onEnd(int, const char**) { return true; }
};

// The state of one scan, shared by the long-option and the cluster paths. The settings that
// steer branches in every element are template parameters, so each combination gets its own
// straight code; the launcher's (no permuting, no abbreviations) pays for none of the others.
template <typename Calls, bool Permute, bool Abbreviations>
struct Scan {
    const Spec* table;
    Calls action;
    const char** cursor;
    int count;
    int collected;  // non-options standing directly in front of the cursor

    bool followingAvailable() const { return count >= 2 || count < 0; }

    // Judges and hands on one option. Returns false when the scan must end at once; sets
    // endsCluster when the option took the rest of its element or the next element.
    [[gnu::always_inline]] bool deliver(const Spec* row, const char* name, int nameLength,
                                        const char* candidate, bool& endsCluster) {
        Occurrence occurrence;
        setLone(occurrence, row, name, candidate, nameLength);  // the caller knows the length
        const ArgVerdict verdict = row->check(occurrence, action.reports());
        if (verdict == Rejected) return false;
        const char* arg = nullptr;
        if (verdict == Accepted) {
            arg = candidate;
            endsCluster = true;
            // Only a whole following element is consumed; a null one never is, as it ends
            // the vector and stepping onto it would carry the cursor past the end.
            if (followingAvailable() && candidate == cursor[1] && candidate != nullptr) {
                if (Permute) moveInFront(cursor, collected);
                ++cursor;
                if (count > 0) --count;
            }
        } else {
            occurrence.arg = nullptr;
        }
        return action.onOccurrence(occurrence, row, name, arg, nameLength);
    }

    // A long option (or, for a single dash, the attempt at one). Returns false when the scan
    // must end at once; sets isLong to false when a single-dash element is to be read as a
    // cluster after all.
    [[gnu::always_inline]] bool longElement(const char* element, const char* part,
                                            bool doubleDash, int minAbbreviation,
                                            bool& isLong) {
        const char* partEnd = nullptr;
        const Spec* row = findLong<Abbreviations>(table, part, minAbbreviation, partEnd);
        if (row == nullptr) {
            if (!doubleDash) {
                isLong = false;
                return true;
            }
            partEnd = part;
            while (*partEnd != '\0' && *partEnd != '=') ++partEnd;
            row = findFallback(table);
            if (row == nullptr) return true;
        }
        const char* candidate = nullptr;
        if (*partEnd == '=') {
            candidate = partEnd + 1;
        } else if (followingAvailable()) {
            candidate = cursor[1];
        }
        bool endsCluster = false;
        return deliver(row, element, static_cast<int>(partEnd - element), candidate,
                       endsCluster);
    }

    // Returns false when the scan must end at once.
    bool cluster(const char* element) {
        const Spec* fallback = nullptr;
        bool fallbackSought = false;
        for (const char* letter = element + 1; *letter != '\0'; ++letter) {
            const Spec* row = findLetter(table, *letter);
            if (row == nullptr) {
                if (!fallbackSought) {
                    fallback = findFallback(table);
                    fallbackSought = true;
                }
                row = fallback;
                if (row == nullptr) continue;
            }
            const char* candidate = letter + 1;
            if (*candidate == '\0') candidate = followingAvailable() ? cursor[1] : nullptr;
            bool endsCluster = false;
            const int nameLength = *letter == '-' ? lengthOfName(letter) : 1;
            if (!deliver(row, letter, nameLength, candidate, endsCluster)) return false;
            if (endsCluster) break;
        }
        return true;
    }

    // Returns false when the scan must end at once.
    [[gnu::always_inline]] bool optionElement(const char* element, bool singleDashLong,
                                              int minAbbreviation) {
        if (element[1] == '-') {
            bool isLong = true;
            return longElement(element, element + 2, true, minAbbreviation, isLong);
        }
        if (singleDashLong) {
            bool isLong = true;
            const bool go = longElement(element, element + 1, false, minAbbreviation, isLong);
            if (isLong) return go;
        }
        return cluster(element);
    }
};

// One pass over the vector; the only difference between the passes is the action.
template <bool Permute, bool Abbreviations, typename Calls>
bool runScan(const Spec* table, int count, const char** vector, Calls action,
             bool singleDashLong, int minAbbreviation) {
    if (vector == nullptr) count = 0;
    Scan<Calls, Permute, Abbreviations> scan{table, action, vector, count, 0};
    while (scan.count != 0) {
        const char* element = *scan.cursor;
        if (element == nullptr) break;
        if (element[0] != '-' || element[1] == '\0') {
            if (!Permute) break;
            ++scan.collected;
        } else if (element[1] == '-' && element[2] == '\0') {
            if (Permute) moveInFront(scan.cursor, scan.collected);
            ++scan.cursor;
            if (scan.count > 0) --scan.count;
            break;
        } else {
            if (!scan.optionElement(element, singleDashLong, minAbbreviation)) return false;
            if (Permute) moveInFront(scan.cursor, scan.collected);
        }
        ++scan.cursor;
        if (scan.count > 0 && --scan.count == 0) break;
    }

    int remaining = 0;
    if (scan.count > 0) {
        if (*scan.cursor != nullptr) remaining = scan.count;
    } else if (scan.count < 0) {
        while (scan.cursor[remaining] != nullptr) ++remaining;
    }
    const char** rest = scan.collected > 0 ? scan.cursor - scan.collected : scan.cursor;
    return scan.action.onEnd(scan.collected + remaining, rest);
}

// Picks the scan compiled for these settings.
template <typename Calls>
bool runScan(bool permute, const Spec* table, int count, const char** vector, Calls action,
             bool singleDashLong, int minAbbreviation) {
    if (minAbbreviation > 0) {
        return permute ? runScan<true, true>(table, count, vector, action, singleDashLong,
                                             minAbbreviation)
                       : runScan<false, true>(table, count, vector, action, singleDashLong,
                                              minAbbreviation);
    }
    return permute ? runScan<true, false>(table, count, vector, action, singleDashLong,
                                          minAbbreviation)
                   : runScan<false, false>(table, count, vector, action, singleDashLong,
                                           minAbbreviation);
}

}  // namespace

bool Parser::scan(bool permute, const Spec* table, int count, const char** vector,
                  Action& action, bool singleDashLong, bool report, int minAbbreviation) {
    return runScan(permute, table, count, vector, AnyAction{action, report}, singleDashLong,
                   minAbbreviation);
}

bool Parser::scan(bool permute, const Spec* table, int count, char** vector, Action& action,
                  bool singleDashLong, bool report, int minAbbreviation) {
    return scan(permute, table, count, const_cast<const char**>(vector), action, singleDashLong,
                report, minAbbreviation);
}

void Parser::collect(bool permute, const Spec* table, int count, const char** vector,
                     Occurrence* byIndex, Occurrence* buffer, int minAbbreviation,
                     bool singleDashLong, int bufferLimit) {
    StoreOptionAction action(this, byIndex, buffer, bufferLimit);
    // A buffer that already holds occurrences is extended, not overwritten.
    optionCount = 0;
    while (buffer[optionCount].isPresent()) ++optionCount;
    failed = !runScan(permute, table, count, vector,
                      StoreAction{action.results, action.byIndex, action.buffer,
                                  action.bufferLimit},
                      singleDashLong, minAbbreviation);
}

void Parser::collect(bool permute, const Spec* table, int count, char** vector,
                     Occurrence* byIndex, Occurrence* buffer, int minAbbreviation,
                     bool singleDashLong, int bufferLimit) {
    collect(permute, table, count, const_cast<const char**>(vector), byIndex, buffer,
            minAbbreviation, singleDashLong, bufferLimit);
}

Parser::StoreOptionAction::StoreOptionAction(Parser* results, Occurrence* byIndex,
                                             Occurrence* buffer, int bufferLimit)
    : results(results), byIndex(byIndex), buffer(buffer), bufferLimit(bufferLimit) {}

bool Parser::StoreOptionAction::onOccurrence(Occurrence& occurrence) {
    // Through the copy rule, which measures the name afresh.
    const Occurrence copy(occurrence);
    return storeFields(results, byIndex, buffer, bufferLimit, copy.spec, copy.name, copy.arg,
                       copy.nameLength);
}

bool Parser::StoreOptionAction::onEnd(int count, const char** rest) {
    return storeEnd(results, count, rest);
}

Stats::CountOptionsAction::CountOptionsAction(unsigned* counter) : counter(counter) {}

bool Stats::CountOptionsAction::onOccurrence(Occurrence&) { return countOne(counter); }

bool Stats::CountOptionsAction::onEnd(int, const char**) { return true; }

void Stats::measure(bool permute, const Spec* table, int count, const char** vector,
                    int minAbbreviation, bool singleDashLong) {
    // The first row counts even when it is the terminator, so an empty table still yields an
    // array with room for index 0.
    unsigned largestIndex = table->index;
    const Spec* end = table + 1;
    if (table->shortNames != nullptr) {
        for (; end->shortNames != nullptr; ++end) {
            if (end->index > largestIndex) largestIndex = end->index;
        }
    }
    if (largestIndex < UINT_MAX - 1) {
        if (largestIndex + 1 >= optionsMax) optionsMax = largestIndex + 2;
    } else {
        // Indices this large wrap around, and then the order of the rows matters.
        for (const Spec* row = table; row != end; ++row) {
            if (row->index + 1 >= optionsMax) optionsMax = row->index + 2;
        }
    }

    CountOptionsAction action(&bufferMax);
    runScan(permute, table, count, vector, CountAction{action.counter}, singleDashLong,
            minAbbreviation);
}

void Stats::measure(bool permute, const Spec* table, int count, char** vector,
                    int minAbbreviation, bool singleDashLong) {
    measure(permute, table, count, const_cast<const char**>(vector), minAbbreviation,
            singleDashLong);
}

}  // namespace option
