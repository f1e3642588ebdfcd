// The usage printer: lays the help texts of an option table out as aligned columns and wraps the
// last column and the free text. It runs on fixed-size state only (two arrays of 8 ints, two
// 16-slot queues, a cursor of pointers into the help texts), so it can neither allocate nor fail.
#include "option/option.h"

#include <climits>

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

// The share of the width that a percentage names, rounded half up. It is computed in 64 bits and
// saturated well inside int, so that no percentage can overflow here or in width - share later.
int shareOf(int width, int percent) {
    const long long share = (static_cast<long long>(width) * percent + 50) / 100;
    const long long bound = INT_MAX / 2;
    return static_cast<int>(share > bound ? bound : share < -bound ? -bound : share);
}

}  // namespace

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

// Malformed UTF-8 is measured, never rejected: a stray byte counts as one column, and a lead byte
// swallows every continuation byte behind it, however many there are.
void PartCursor::measurePart() {
    byteLength = 0;
    displayWidth = 0;
    const unsigned char* const start = reinterpret_cast<const unsigned char*>(partText);
    const unsigned char* at = start;
    for (;;) {
        const unsigned char byte = *at;
        if (byte == '\0' || byte == '\t' || byte == '\n' || byte == '\v') break;
        ++at;
        ++displayWidth;
        if (byte >= 0xC2) {
            unsigned codePoint = leadBits(byte);
            for (; isContinuation(*at); ++at) codePoint = (codePoint << 6) | (*at & 0x3Fu);
            displayWidth += widthOf(codePoint) - 1;
        }
    }
    byteLength = static_cast<int>(at - start);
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

int nextSlot(int slot) { return (slot + 1) % WrapQueue::slotCount; }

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
void measureColumns(PartCursor& cursor, int width, Layout& layout) {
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

void printTable(IStringWriter& writer, PartCursor& cursor, int width, const Layout& layout) {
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

    PartCursor cursor(table);
    while (cursor.advanceTable()) {
        Layout layout;
        measureColumns(cursor, width, layout);
        placeColumns(width, minLastColumnWidth, ownLineWidth, layout);
        printTable(writer, cursor, width, layout);
    }
}

}  // namespace option
