// The usage printer: lays the help texts of an option table out as aligned columns and wraps the
// last column and the free text. It runs on fixed-size state only (two arrays of 8 ints, two
// 16-slot queues, a cursor of pointers into the help texts), so it can neither allocate nor fail.
#include "option/option.h"

#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace option {
namespace PrintUsageImplementation {

namespace {

const int maxColumns = 8;
const int widthLimit = 10000;

// Both are static so the writer always receives a pointer that outlives the call.
const char newline[] = "\n";
const char space[] = " ";

void writeNewline(IStringWriter& writer) { writer.write(newline, 1); }

// The payload bits of a lead byte from 0xC2 up: those below its run of one-bits and the zero-bit
// that ends the run. 0xFE and 0xFF have no zero-bit in reach and contribute nothing, so their
// width is settled by the continuation bytes alone, like any other character's.
unsigned leadBits(unsigned char lead) {
    int ones = 0;
    for (unsigned bit = 0x80; bit != 0 && (lead & bit) != 0; bit >>= 1) ++ones;
    return ones >= 7 ? 0u : lead & (0xFFu >> (ones + 1));
}

bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// Width of a decoded multi-byte character. Nothing below 0x1100 is wide, which spares the range
// table for the common Latin and Cyrillic characters.
int widthOf(unsigned codePoint) { return codePoint >= 0x1100 && isDoubleWidth(codePoint) ? 2 : 1; }

#if !defined(__SSE2__)
// Eight bytes at a time; the last word overlaps the one before it instead of leaving a tail.
// The copies into a word compile to plain loads.
bool isAscii(const unsigned char* at, const unsigned char* end) {
    std::uint64_t bits = 0;
    if (end - at >= 8) {
        std::uint64_t word;
        for (; end - at > 8; at += 8) {
            std::memcpy(&word, at, 8);
            bits |= word;
        }
        std::memcpy(&word, end - 8, 8);
        bits |= word;
    } else {
        for (; at != end; ++at) bits |= *at;
    }
    return (bits & 0x8080808080808080u) == 0;
}
#endif

#if defined(__SSE2__)
// The length of the part at text, up to its separator (NUL, tab, newline or vertical tab), and
// whether it is all ASCII, sixteen bytes at a time. Aligned 16-byte loads never cross a page, so
// loading the block that holds the separator is safe on the hardware even where the block runs
// past the end of the text; the address sanitizer checks objects, not pages, and is kept out.
__attribute__((no_sanitize("address"))) int scanPart(const char* text, bool& ascii) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(text);
    const unsigned offset = static_cast<unsigned>(address & 15u);
    const __m128i* block = reinterpret_cast<const __m128i*>(address - offset);
    const __m128i nul = _mm_setzero_si128();
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i verticalTab = _mm_set1_epi8('\v');
    unsigned valid = 0xFFFFu << offset;  // the bytes of the first block that belong to the text
    unsigned high = 0;
    for (;; ++block, valid = 0xFFFFu) {
        const __m128i bytes = _mm_load_si128(block);
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, nul), _mm_cmpeq_epi8(bytes, tab)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, newline),
                                      _mm_cmpeq_epi8(bytes, verticalTab)));
        const unsigned stopBits = static_cast<unsigned>(_mm_movemask_epi8(stops)) & valid;
        const unsigned highBits = static_cast<unsigned>(_mm_movemask_epi8(bytes)) & valid;
        if (stopBits != 0) {
            const unsigned stop = static_cast<unsigned>(__builtin_ctz(stopBits));
            high |= highBits & ((1u << stop) - 1u);
            ascii = high == 0;
            return static_cast<int>(reinterpret_cast<const char*>(block) + stop - text);
        }
        high |= highBits;
    }
}
#endif

// Malformed UTF-8 is measured, never rejected: a stray byte counts as one column, and a lead byte
// swallows every continuation byte behind it, however many there are.
int utf8Width(const unsigned char* at, const unsigned char* end) {
    int width = 0;
    while (at != end) {
        const unsigned char byte = *at++;
        ++width;
        if (byte >= 0xC2) {
            unsigned codePoint = leadBits(byte);
            for (; at != end && isContinuation(*at); ++at) codePoint = (codePoint << 6) | (*at & 0x3Fu);
            width += widthOf(codePoint) - 1;
        }
    }
    return width;
}

// The share of the width that a percentage names, rounded half up. It is computed in 64 bits and
// saturated well inside int, so that no percentage can overflow here or in width - share later.
int shareOf(int width, int percent) {
    const long long share = (static_cast<long long>(width) * percent + 50) / 100;
    const long long bound = INT_MAX / 2;
    return static_cast<int>(share > bound ? bound : share < -bound ? -bound : share);
}

}  // namespace

void CStreamWriter::write(const char* text, int byteCount) {
    if (byteCount <= 0) return;
    if (byteCount > capacity - used) {
        flush();
        if (byteCount >= capacity) {
            std::fwrite(text, 1, static_cast<std::size_t>(byteCount), stream);
            return;
        }
    }
    std::memcpy(buffer + used, text, static_cast<std::size_t>(byteCount));
    used += byteCount;
}

void CStreamWriter::flush() {
    if (used > 0) std::fwrite(buffer, 1, static_cast<std::size_t>(used), stream);
    used = 0;
}

bool isDoubleWidth(unsigned codePoint) {
    struct Range {
        unsigned first;
        unsigned last;
    };
    static const Range ranges[] = {
        {0x1100, 0x115F}, {0x2329, 0x232A}, {0x2E80, 0x303E}, {0x3040, 0xA4C6},
        {0xA960, 0xA97C}, {0xAC00, 0xD7FB}, {0xF900, 0xFAFF}, {0xFE10, 0xFE6B},
        {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6},
    };
    if (codePoint >= 0x1B000) return true;
    for (const Range& range : ranges) {
        if (codePoint < range.first) return false;
        if (codePoint <= range.last) return true;
    }
    return false;
}

void padTo(IStringWriter& writer, int& column, int target) {
    int distance = target - column;
    if (distance < 0) {
        writeNewline(writer);
        distance = target;
    }
    // One call per space keeps every writer trivial: it never has to split a run of blanks.
    for (; distance > 0; --distance) writer.write(space, 1);
    column = target;
}

PartCursor::PartCursor(const Spec* table)
    : firstEntry(table),
      rowEntry(nullptr),
      rowText(nullptr),
      partText(nullptr),
      columnIndex(-1),
      byteLength(0),
      displayWidth(0),
      deepestLine(0),
      currentLine(0),
      wantedLine(0),
      wantedLineFound(true) {}

bool PartCursor::advanceTable() {
    if (rowEntry != nullptr) {
        while (firstEntry->help != nullptr && firstEntry->shortNames != nullptr) ++firstEntry;
    }
    while (firstEntry->help == nullptr && firstEntry->shortNames != nullptr) ++firstEntry;
    if (firstEntry->help == nullptr) return false;
    rewindTable();
    return true;
}

void PartCursor::rewindTable() {
    rowEntry = firstEntry;
    rowText = firstEntry->help;
    partText = nullptr;
}

bool PartCursor::advanceRow() {
    if (partText == nullptr) {
        rewindRow();
        return true;
    }
    const char* end = partText;
    while (*end != '\n' && *end != '\0') ++end;
    if (*end == '\n') {
        rowText = end + 1;
    } else {
        // The terminator's help is null as well, so this also stops at the end of the array.
        if (rowEntry[1].help == nullptr) return false;
        ++rowEntry;
        rowText = rowEntry->help;
    }
    rewindRow();
    return true;
}

void PartCursor::rewindRow() {
    partText = rowText;
    columnIndex = -1;
    byteLength = 0;
    displayWidth = 0;
    deepestLine = 0;
    currentLine = 0;
    wantedLine = 0;
    wantedLineFound = true;
}

// One pass over the row per line index, one part per cell in each pass. Cells with fewer lines
// than the pass wants yield an empty part at the byte that closes them, so that every column
// still gets its turn on every output line of the row.
bool PartCursor::advancePart() {
    if (partText == nullptr) return false;
    if (columnIndex == -1) {
        columnIndex = 0;
        measurePart();
        return true;
    }
    partText += byteLength;
    for (;;) {
        const char byte = *partText;
        if (byte == '\0' || byte == '\n') {
            if (!wantedLineFound) {
                measurePart();
                wantedLineFound = true;
                return true;
            }
            ++wantedLine;
            if (wantedLine > deepestLine) {
                measurePart();
                return false;
            }
            partText = rowText;
            wantedLineFound = false;
            currentLine = 0;
            columnIndex = 0;
            continue;
        }
        if (byte == '\t') {
            if (!wantedLineFound) {
                measurePart();
                wantedLineFound = true;
                return true;
            }
            ++columnIndex;
            ++partText;
            wantedLineFound = false;
            currentLine = 0;
        } else if (byte == '\v') {
            ++currentLine;
            if (currentLine > deepestLine) deepestLine = currentLine;
            ++partText;
        } else {
            ++partText;
            continue;
        }
        if (currentLine == wantedLine) {
            measurePart();
            wantedLineFound = true;
            return true;
        }
    }
}

void PartCursor::measurePart() {
    // Every row ends with a measurement at its closing byte, which is empty.
    const char first = *partText;
    if (first == '\0' || first == '\t' || first == '\n' || first == '\v') {
        byteLength = 0;
        displayWidth = 0;
        return;
    }
    // Printable ASCII, the bulk of any help text, is one column per byte: only a part with a
    // byte from 0x80 up needs decoding.
    const unsigned char* const start = reinterpret_cast<const unsigned char*>(partText);
#if defined(__SSE2__)
    bool ascii = true;
    const int length = scanPart(partText, ascii);
#else
    const int length = static_cast<int>(std::strcspn(partText, "\t\n\v"));
    const bool ascii = isAscii(start, start + length);
#endif
    byteLength = length;
    displayWidth = ascii ? length : utf8Width(start, start + length);
}

WrapQueue::WrapQueue(int indentation, int width)
    : pieceLength{},
      pieceText{},
      indentation(indentation),
      wrapWidth(width < 2 ? 2 : width),
      inSlot(0),
      outSlot(slotCount - 1),
      emitted(false) {}

namespace {

// Slots are never negative and their count is a power of two.
int nextSlot(int slot) { return (slot + 1) & (WrapQueue::slotCount - 1); }

bool isEmpty(const WrapQueue& queue) { return nextSlot(queue.outSlot) == queue.inSlot; }

}  // namespace

void WrapQueue::enqueue(IStringWriter& writer, int length, const char* text) {
    if (inSlot == outSlot) emitOne(writer);
    pieceLength[inSlot] = length;
    pieceText[inSlot] = text;
    inSlot = nextSlot(inSlot);
}

void WrapQueue::emitOne(IStringWriter& writer) {
    if (emitted) {
        writeNewline(writer);
        int column = 0;
        padTo(writer, column, indentation);
    }
    if (!isEmpty(*this)) {
        outSlot = nextSlot(outSlot);
        writer.write(pieceText[outSlot], pieceLength[outSlot]);
    }
    emitted = true;
}

void WrapQueue::drain(IStringWriter& writer) {
    if (isEmpty(*this)) return;
    int column = 0;
    padTo(writer, column, indentation);
    emitted = false;
    while (!isEmpty(*this)) emitOne(writer);
    writeNewline(writer);
}

void WrapQueue::feed(IStringWriter& writer, const char* text, int length) {
    emitted = false;
    while (length > 0) {
        // A double-width character needs at least 3 bytes, so a remainder that has no more bytes
        // than columns available surely fits.
        if (length <= wrapWidth) {
            enqueue(writer, length, text);
            break;
        }
        const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
        int columns = 0;
        int fit = 0;
        while (columns < wrapWidth && fit < length) {
            const unsigned char lead = bytes[fit];
            int size = 1;
            int width = 1;
            if (lead >= 0xC2) {
                unsigned codePoint = leadBits(lead);
                for (; fit + size < length && isContinuation(bytes[fit + size]); ++size)
                    codePoint = (codePoint << 6) | (bytes[fit + size] & 0x3Fu);
                width = widthOf(codePoint);
            }
            if (width == 2 && columns + 2 > wrapWidth) break;
            columns += width;
            fit += size;
        }
        if (fit == length) {
            enqueue(writer, length, text);
            break;
        }
        int cut = fit;
        while (cut >= 0 && text[cut] != ' ') --cut;
        if (cut >= 0) {
            // Only the one space is dropped: further blanks stay and can make an empty piece.
            enqueue(writer, cut, text);
            text += cut + 1;
            length -= cut + 1;
        } else {
            enqueue(writer, fit, text);
            text += fit;
            length -= fit;
        }
    }
    if (!emitted) emitOne(writer);
}

namespace {

// The parts in columns 0 to 7 that are not free text decide the column widths; a part of a
// free-text row (no tab, no vertical tab) is wrapped over the whole width instead.
bool isFreeText(const PartCursor& cursor) {
    if (cursor.columnIndex > 0 || cursor.wantedLine > 0) return false;
    const char end = cursor.partText[cursor.byteLength];
    return end != '\t' && end != '\v';
}

struct Layout {
    int columnWidth[maxColumns];
    int columnStart[maxColumns];
    int lastColumn;
    int lastColumnStart;
    int lastColumnSpace;
    bool ownLine;
};

// Parts too wide for the room are left out of the widths, widest first, until the columns before
// the last fit; such a part is still printed in full and pushes its row onto a new line.
template <typename Parts>
void measureColumns(Parts& cursor, int width, Layout& layout) {
    int cutoff = widthLimit;
    for (;;) {
        layout.lastColumn = 0;
        for (int& columnWidth : layout.columnWidth) columnWidth = 0;
        cursor.rewindTable();
        while (cursor.advanceRow()) {
            while (cursor.advancePart()) {
                const int column = cursor.columnIndex;
                if (column >= maxColumns) continue;
                if (column > layout.lastColumn) layout.lastColumn = column;
                if (cursor.displayWidth < cutoff && !isFreeText(cursor) &&
                    cursor.displayWidth > layout.columnWidth[column])
                    layout.columnWidth[column] = cursor.displayWidth;
            }
        }
        int sum = 0;
        int widest = 0;
        for (int column = 0; column < layout.lastColumn; ++column) {
            sum += layout.columnWidth[column];
            if (layout.columnWidth[column] > widest) widest = layout.columnWidth[column];
        }
        if (sum <= width) return;
        cutoff = widest;
    }
}

void placeColumns(int width, int minLastColumnWidth, int ownLineWidth, Layout& layout) {
    layout.columnStart[0] = 0;
    for (int column = 1; column < maxColumns; ++column)
        layout.columnStart[column] = layout.columnStart[column - 1] + layout.columnWidth[column - 1];
    layout.lastColumnSpace = width - layout.columnStart[layout.lastColumn];
    layout.ownLine = layout.lastColumn > 0 && layout.lastColumnSpace < minLastColumnWidth &&
                     layout.lastColumnSpace < layout.columnWidth[layout.lastColumn];
    if (layout.ownLine) layout.lastColumnSpace = ownLineWidth;
    layout.lastColumnStart = width - layout.lastColumnSpace;
}

template <typename Parts>
void printTable(IStringWriter& writer, Parts& cursor, int width, const Layout& layout) {
    WrapQueue lastColumnQueue(layout.lastColumnStart, layout.lastColumnSpace);
    WrapQueue freeTextQueue(0, width);
    cursor.rewindTable();
    while (cursor.advanceRow()) {
        int column = -1;
        while (cursor.advancePart()) {
            const int cell = cursor.columnIndex;
            if (cell > layout.lastColumn) continue;
            if (cell == 0) {
                if (column >= 0) writeNewline(writer);
                column = 0;
            }
            padTo(writer, column, layout.columnStart[cell]);
            if (cell < layout.lastColumn && !isFreeText(cursor)) {
                writer.write(cursor.partText, cursor.byteLength);
                column += cursor.displayWidth;
            } else if (cell == 0) {
                freeTextQueue.feed(writer, cursor.partText, cursor.byteLength);
            } else if (!layout.ownLine) {
                lastColumnQueue.feed(writer, cursor.partText, cursor.byteLength);
            }
        }
        if (layout.ownLine) {
            cursor.rewindRow();
            while (cursor.advancePart()) {
                if (cursor.columnIndex != layout.lastColumn) continue;
                writeNewline(writer);
                int ownLineColumn = 0;
                padTo(writer, ownLineColumn, layout.lastColumnStart);
                lastColumnQueue.feed(writer, cursor.partText, cursor.byteLength);
            }
        }
        writeNewline(writer);
        lastColumnQueue.drain(writer);
        freeTextQueue.drain(writer);
    }
}

// One part as the cursor reported it, with what the layout asks of it.
// The fields are in no order of the cursor's on purpose: the cursor's were just stored one by
// one, and a compiler that copies two neighbours with a single wide load waits for both stores.
struct RecordedPart {
    const char* text;
    int byteLength;
    bool freeText;
    bool startsRow;
    int displayWidth;
    int columnIndex;
};

// Plays recorded parts back through the cursor's walking interface, so that the passes after the
// first neither walk nor measure the help texts again.
struct PartReplay {
    const RecordedPart* parts;
    int count;
    int next;
    int rowStart;
    // The current part, under the cursor's names.
    const char* partText;
    int byteLength;
    int displayWidth;
    int columnIndex;
    bool freeText;

    PartReplay(const RecordedPart* parts, int count)
        : parts(parts), count(count), next(0), rowStart(-1), partText(nullptr), byteLength(0),
          displayWidth(0), columnIndex(-1), freeText(false) {}

    void rewindTable() {
        next = 0;
        rowStart = -1;
    }
    bool advanceRow() {
        if (rowStart >= 0) {
            next = rowStart + 1;
            while (next < count && !parts[next].startsRow) ++next;
        }
        if (next >= count) return false;
        rowStart = next;
        return true;
    }
    void rewindRow() { next = rowStart; }
    bool advancePart() {
        if (next >= count || (next != rowStart && parts[next].startsRow)) return false;
        const RecordedPart& part = parts[next++];
        partText = part.text;
        byteLength = part.byteLength;
        displayWidth = part.displayWidth;
        columnIndex = part.columnIndex;
        freeText = part.freeText;
        return true;
    }
};

bool isFreeText(const PartReplay& replay) { return replay.freeText; }

// Walks the current table once and records its parts; -1 when they do not fit.
int recordParts(PartCursor& cursor, RecordedPart* parts, int capacity) {
    int count = 0;
    cursor.rewindTable();
    while (cursor.advanceRow()) {
        bool startsRow = true;
        while (cursor.advancePart()) {
            if (count == capacity) return -1;
            parts[count++] = RecordedPart{cursor.partText,     cursor.byteLength,
                                          isFreeText(cursor),  startsRow,
                                          cursor.displayWidth, cursor.columnIndex};
            startsRow = false;
        }
    }
    return count;
}

template <typename Parts>
void layOutTable(IStringWriter& writer, Parts& parts, int width, int minLastColumnWidth,
                 int ownLineWidth) {
    Layout layout;
    measureColumns(parts, width, layout);
    placeColumns(width, minLastColumnWidth, ownLineWidth, layout);
    printTable(writer, parts, width, layout);
}

}  // namespace

}  // namespace PrintUsageImplementation

void writeUsage(PrintUsageImplementation::IStringWriter& writer, const Spec* table, int width,
                int lastColumnMinPercent, int lastColumnOwnLinePercent) {
    using namespace PrintUsageImplementation;
    if (width < 1) width = 80;
    if (width > widthLimit) width = widthLimit;
    const int minLastColumnWidth = shareOf(width, lastColumnMinPercent);
    int ownLineWidth = shareOf(width, lastColumnOwnLinePercent);
    if (ownLineWidth == 0) ownLineWidth = 1;

    // Each part is measured once, in the walk that records it: room for the launcher's table
    // several times over. A larger table is walked and measured again in every pass.
    const int capacity = 128;
    RecordedPart recorded[capacity];
    PartCursor cursor(table);
    while (cursor.advanceTable()) {
        const int count = recordParts(cursor, recorded, capacity);
        if (count >= 0) {
            PartReplay replay(recorded, count);
            layOutTable(writer, replay, width, minLastColumnWidth, ownLineWidth);
        } else {
            layOutTable(writer, cursor, width, minLastColumnWidth, ownLineWidth);
        }
    }
}

}  // namespace option
