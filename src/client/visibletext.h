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

// The text with every control character (C0, DEL, C1) and every byte that is not part of valid
// UTF-8 written visibly: \n, \r and \t, \xNN for the other bytes, \u00NN for a C1 character.
// A terminal cannot be cleared or retitled by the result; ordinary UTF-8 text is unchanged.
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
