// Table-driven command-line parsing and the usage printer. Neither allocates memory, copies text
// or throws: every parsed name and argument points into the caller's argument vector, and the
// caller provides the arrays that receive the results (sized by a first pass, Stats::measure).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ios>

namespace option {

struct Spec;
struct Occurrence;

enum ArgVerdict { NoArgument = 0, Accepted = 1, Skipped = 2, Rejected = 3 };

// Judges the candidate argument of an occurrence; may write diagnostics only when report is set.
using ArgCheck = ArgVerdict (*)(const Occurrence& occurrence, bool report);

// One row of an option table. The table ends with a row whose shortNames and longName are null.
struct Spec {
    unsigned index;
    int type;
    const char* shortNames;
    const char* longName;
    ArgCheck check;
    const char* help;
};

// One option as typed. The occurrences of one index form a circular doubly-linked list whose
// two closing links carry a wrap flag in their lowest bit.
struct Occurrence {
    Occurrence* next;  // lowest bit: wrap flag
    Occurrence* prev;  // lowest bit: wrap flag
    const Spec* spec;
    const char* name;
    const char* arg;
    int nameLength;

    // Inline, as callers build whole arrays of empty occurrences before every collecting pass.
    Occurrence()
        : next(reinterpret_cast<Occurrence*>(reinterpret_cast<std::uintptr_t>(this) | 1)),
          prev(next), spec(nullptr), name(nullptr), arg(nullptr), nameLength(0) {}
    Occurrence(const Spec* spec, const char* name, const char* arg);
    Occurrence(const Occurrence& other);
    Occurrence& operator=(const Occurrence& other);

    bool isPresent() const;
    void append(Occurrence* newOccurrence);
};

struct Parser {
    int optionCount = 0;
    int nonOptionCount = 0;
    const char** nonOptions = nullptr;
    bool failed = false;

    struct Action {
        virtual bool onOccurrence(Occurrence& occurrence) = 0;
        virtual bool onEnd(int count, const char** rest) = 0;
    };
    struct StoreOptionAction;

    static bool scan(bool permute, const Spec* table, int count, const char** vector,
                     Action& action, bool singleDashLong, bool report, int minAbbreviation);
    static bool scan(bool permute, const Spec* table, int count, char** vector, Action& action,
                     bool singleDashLong, bool report, int minAbbreviation);

    void collect(bool permute, const Spec* table, int count, const char** vector,
                 Occurrence* byIndex, Occurrence* buffer, int minAbbreviation = 0,
                 bool singleDashLong = false, int bufferLimit = -1);
    void collect(bool permute, const Spec* table, int count, char** vector, Occurrence* byIndex,
                 Occurrence* buffer, int minAbbreviation = 0, bool singleDashLong = false,
                 int bufferLimit = -1);
};

struct Parser::StoreOptionAction : Parser::Action {
    Parser* results;
    Occurrence* byIndex;
    Occurrence* buffer;
    int bufferLimit;

    StoreOptionAction(Parser* results, Occurrence* byIndex, Occurrence* buffer, int bufferLimit);
    bool onOccurrence(Occurrence& occurrence) override;
    bool onEnd(int count, const char** rest) override;
};

struct Stats {
    unsigned bufferMax = 1;
    unsigned optionsMax = 1;

    struct CountOptionsAction;

    void measure(bool permute, const Spec* table, int count, const char** vector,
                 int minAbbreviation = 0, bool singleDashLong = false);
    void measure(bool permute, const Spec* table, int count, char** vector,
                 int minAbbreviation = 0, bool singleDashLong = false);
};

struct Stats::CountOptionsAction : Parser::Action {
    unsigned* counter;

    explicit CountOptionsAction(unsigned* counter);
    bool onOccurrence(Occurrence& occurrence) override;
    bool onEnd(int count, const char** rest) override;
};

namespace PrintUsageImplementation {

// The one sink of the usage printer.
struct IStringWriter {
    virtual void write(const char* text, int byteCount) = 0;
};

template <typename Stream>
struct OStreamWriter : IStringWriter {
    Stream& stream;

    explicit OStreamWriter(Stream& stream) : stream(stream) {}
    void write(const char* text, int byteCount) override {
        stream.write(text, static_cast<std::streamsize>(byteCount));
    }
};

// Collects the printer's many small calls and hands them to a C stream in blocks of its buffer:
// the launcher's help leaves in one write. flush() passes on what is collected; the stream's
// error flag tells whether that worked.
struct CStreamWriter : IStringWriter {
    static const int capacity = 4096;

    std::FILE* stream;
    int used;
    char buffer[capacity];

    explicit CStreamWriter(std::FILE* stream) : stream(stream), used(0) {}
    void write(const char* text, int byteCount) override;
    void flush();
};

bool isDoubleWidth(unsigned codePoint);

// Writes spaces (one call each) from column up to target, or a newline first when target lies
// behind column; afterwards column is target.
void padTo(IStringWriter& writer, int& column, int target);

// Walks the tables, rows and parts (one line of one cell) of an option table's help texts.
struct PartCursor {
    const Spec* firstEntry;
    const Spec* rowEntry;
    const char* rowText;
    const char* partText;
    int columnIndex;
    int byteLength;
    int displayWidth;
    int deepestLine;
    int currentLine;
    int wantedLine;
    bool wantedLineFound;

    explicit PartCursor(const Spec* table);

    bool advanceTable();
    void rewindTable();
    bool advanceRow();
    void rewindRow();
    bool advancePart();
    void measurePart();
};

// Wraps the text of one column into pieces that wait for their output line.
struct WrapQueue {
    static const int slotCount = 16;

    int pieceLength[slotCount];
    const char* pieceText[slotCount];
    int indentation;
    int wrapWidth;
    int inSlot;
    int outSlot;
    bool emitted;

    WrapQueue(int indentation, int width);

    void feed(IStringWriter& writer, const char* text, int length);
    void drain(IStringWriter& writer);
    void emitOne(IStringWriter& writer);
    void enqueue(IStringWriter& writer, int length, const char* text);
};

}  // namespace PrintUsageImplementation

void writeUsage(PrintUsageImplementation::IStringWriter& writer, const Spec* table,
                int width = 80, int lastColumnMinPercent = 50, int lastColumnOwnLinePercent = 75);

}  // namespace option
