// Text from the print service or from an address, made safe for a terminal and a log line.
// Header-only so that the launcher, which is also linked without our client library, uses the
// same rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessarix::text {

// The length of the valid UTF-8 sequence that starts at data[0], or 0 when there is none
// (shortest form only, no surrogates, nothing above U+10FFFF).
inline std::size_t utf8SequenceLength(const unsigned char* data, std::size_t size) {
    const unsigned char c = data[0];
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (size < length || data[1] < low || data[1] > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (data[k] < 0x80 || data[k] > 0xBF) return 0;
    return length;
}

// The code point of the valid UTF-8 sequence of length bytes at data[0] when it is a character
// that changes how the text around it is shown while showing nothing itself, else 0: the
// bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), the
// zero-width characters (U+200B to U+200D, U+2060, U+FEFF) and the line and paragraph separators
// (U+2028, U+2029).
inline unsigned hiddenFormatCode(const unsigned char* data, std::size_t length) {
    if (length == 2) return data[0] == 0xD8 && data[1] == 0x9C ? 0x061Cu : 0;
    if (length != 3) return 0;
    const unsigned code = (unsigned(data[0] & 0x0F) << 12) | (unsigned(data[1] & 0x3F) << 6) | unsigned(data[2] & 0x3F);
    const bool hidden = (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) || code == 0x2060 ||
                        (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
    return hidden ? code : 0;
}

// The text with every control character (C0, DEL, C1), every character that reorders or hides
// text (hiddenFormatCode) and every byte that is not part of valid UTF-8 written visibly:
// \n, \r and \t, \xNN for the other bytes, \u followed by four hex digits for a character
// (\u009b, \u202e). A terminal cannot be cleared, retitled or made to show text in another order
// by the result; ordinary UTF-8 text of every script is unchanged.
// appendVisible adds the same to out, for callers that build a line in one reused buffer.
inline void appendVisible(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = p[i];
        if (c >= 0x20 && c < 0x7F) {
            std::size_t end = i + 1;
            while (end < text.size() && p[end] >= 0x20 && p[end] < 0x7F) ++end;
            out.append(text.data() + i, end - i);
            i = end;
            continue;
        }
        const std::size_t length = c < 0x80 ? 1 : utf8SequenceLength(p + i, text.size() - i);
        if (const unsigned code = hiddenFormatCode(p + i, length)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += hex[(code >> shift) & 0xF];
            i += length;
            continue;
        }
        if (length > 1 && !(c == 0xC2 && p[i + 1] < 0xA0)) {
            out.append(text.data() + i, length);
            i += length;
            continue;
        }
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (length == 2) {  // C1, U+0080 to U+009F
            out += "\\u00";
            out += hex[p[i + 1] >> 4];
            out += hex[p[i + 1] & 0xF];
            i += 2;
            continue;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
        ++i;
    }
}

inline std::string visible(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendVisible(out, text);
    return out;
}

}  // namespace tessarix::text
