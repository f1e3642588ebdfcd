#include "sim/json.h"

#include <json/reader.h>
#include <json/writer.h>

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

namespace sim::json {

namespace {

// The length of the UTF-8 sequence at p, or 0 when it is not one.
std::size_t utf8Length(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = *p;
    if (c < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;   // no overlong forms
        if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF) return 0;
    return length;
}

bool isHex(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// A recursive-descent check of the JSON grammar that builds nothing. Every function returns
// false at the first fault, which fail() has described.
class Checker {
public:
    // A number too large for a double, by where it stands in the text.
    struct Overflow {
        std::size_t offset;
        std::size_t length;
        bool negative;
    };

    explicit Checker(std::string_view text)
        : begin_(reinterpret_cast<const unsigned char*>(text.data())), p_(begin_), end_(begin_ + text.size()) {}

    const std::vector<Overflow>& overflows() const { return overflows_; }

    std::string run() {
        skipSpace();
        if (value(0)) {
            skipSpace();
            if (p_ != end_) unexpected("text after the JSON value");
        }
        return error_;
    }

private:
    bool fail(const char* what) {
        error_ = std::string(what) + " at byte " + std::to_string(p_ - begin_ + 1);
        return false;
    }
    // A fault where the grammar wanted something else; a comment is named as such.
    bool unexpected(const char* what) {
        return fail(!atEnd() && *p_ == '/' ? "a comment" : what);
    }
    bool atEnd() const { return p_ == end_; }

    void skipSpace() {
        while (!atEnd() && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }

    bool value(int depth) {
        if (atEnd()) return fail("the text ends where a value should be");
        switch (*p_) {
        case '{':
        case '[':
            if (depth == maxNesting) return fail("nested deeper than 32 levels");
            return *p_ == '{' ? object(depth + 1) : array(depth + 1);
        case '"':
            return string();
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            if (*p_ == '-' || isDigit(*p_)) return number();
            return unexpected("a character that cannot start a value");
        }
    }

    // After the value: ',' goes on, close ends; anything else is a fault.
    bool next(char close, bool& more) {
        skipSpace();
        if (!atEnd() && *p_ == ',') {
            ++p_;
            skipSpace();
            more = true;
            return true;
        }
        if (!atEnd() && *p_ == close) {
            ++p_;
            more = false;
            return true;
        }
        return unexpected(close == '}' ? "neither ',' nor '}'" : "neither ',' nor ']'");
    }

    bool object(int depth) {
        ++p_;
        skipSpace();
        if (!atEnd() && *p_ == '}') return ++p_, true;
        for (bool more = true; more;) {
            if (atEnd() || *p_ != '"') return unexpected("no member name");
            if (!string()) return false;
            skipSpace();
            if (atEnd() || *p_ != ':') return unexpected("no ':' after a member name");
            ++p_;
            skipSpace();
            if (!value(depth) || !next('}', more)) return false;
        }
        return true;
    }

    bool array(int depth) {
        ++p_;
        skipSpace();
        if (!atEnd() && *p_ == ']') return ++p_, true;
        for (bool more = true; more;)
            if (!value(depth) || !next(']', more)) return false;
        return true;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::string_view(reinterpret_cast<const char*>(p_), word.size()) != word)
            return fail("a misspelt true, false or null");
        p_ += word.size();
        return true;
    }

    bool digits() {
        if (atEnd() || !isDigit(*p_)) return fail("a number without its digits");
        while (!atEnd() && isDigit(*p_)) ++p_;
        return true;
    }

    bool number() {
        const unsigned char* start = p_;
        if (*p_ == '-') ++p_;
        if (!atEnd() && *p_ == '0') {
            ++p_;  // A leading zero stands alone: "01" is not a number.
        } else if (!digits()) {
            return false;
        }
        const std::ptrdiff_t integerDigits = p_ - start;
        bool exponent = false;
        if (!atEnd() && *p_ == '.') {
            ++p_;
            if (!digits()) return false;
        }
        if (!atEnd() && (*p_ == 'e' || *p_ == 'E')) {
            exponent = true;
            ++p_;
            if (!atEnd() && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits()) return false;
        }
        // Only an exponent or more than 308 digits can leave a double's range.
        if (exponent || integerDigits > 308) {
            const std::string text(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start));
            // Read as JSON writes numbers, whatever the process's locale.
            static const locale_t cLocale = ::newlocale(LC_NUMERIC_MASK, "C", nullptr);
            errno = 0;
            const double value = ::strtod_l(text.c_str(), nullptr, cLocale);
            if (errno == ERANGE && std::isinf(value))
                overflows_.push_back({static_cast<std::size_t>(start - begin_), text.size(), *start == '-'});
        }
        return true;
    }

    // Four hex digits after "\u", as a number; -1 when they are not there.
    long hex4() {
        if (end_ - p_ < 4) return -1;
        long value = 0;
        for (int i = 0; i < 4; ++i) {
            if (!isHex(p_[i])) return -1;
            value = value * 16 + (isDigit(p_[i]) ? p_[i] - '0' : (p_[i] | 0x20) - 'a' + 10);
        }
        p_ += 4;
        return value;
    }

    bool escape() {
        const unsigned char* start = p_++;  // the backslash, where a fault is reported
        if (atEnd()) return fail("a string that ends in a backslash");
        const unsigned char c = *p_++;
        if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't')
            return true;
        const long unit = c == 'u' ? hex4() : -2;
        bool lone = unit >= 0xDC00 && unit <= 0xDFFF;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate needs its low half right after it.
            lone = end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u';
            if (!lone) {
                p_ += 2;
                const long second = hex4();
                lone = second < 0xDC00 || second > 0xDFFF;
            }
        }
        if (unit >= 0 && !lone) return true;
        p_ = start;
        return fail(unit == -2 ? "an escape that JSON does not have"
                    : unit < 0 ? "a \\u escape without four hex digits"
                               : "a lone surrogate escape");
    }

    bool string() {
        ++p_;  // the opening quote
        while (!atEnd()) {
            const unsigned char c = *p_;
            if (c == '"') return ++p_, true;
            if (c < 0x20) return fail("a raw control character in a string");
            if (c == '\\') {
                if (!escape()) return false;
                continue;
            }
            const std::size_t length = utf8Length(p_, end_);
            if (length == 0) return fail("a byte that is not UTF-8");
            p_ += length;
        }
        return fail("a string without its closing quote");
    }

    const unsigned char* begin_;
    const unsigned char* p_;
    const unsigned char* end_;
    std::string error_;
    std::vector<Overflow> overflows_;
};

// The first error of JsonCpp's report, on one line: "* Line 1, Column 2\n  Duplicate key: 'a'\n".
// Only the first is true: after it JsonCpp skips to the end of the object and reads on from a place
// that is no longer the grammar's ("Extra non-whitespace after JSON value").
std::string oneLine(const std::string& errors) {
    const std::size_t second = errors.find("* Line", 1);
    std::string line;
    for (char c : errors.substr(0, second)) {
        if (c == '\n' || c == '*') c = ' ';
        if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
        line += c;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
    return line.empty() ? "not JSON" : line;
}

// 1e308 (or -1e308) written in exactly length bytes as "1", zeros, "e" and the exponent that
// makes up for them: "1e308", "10e307", "1000e305", up to "1000…0e-700". An overflowing number
// has at least 5 bytes ("1e309"; "-1e309" with its sign), so there is always such a form.
std::string largestInBytes(std::size_t length, bool negative) {
    const long digitsAndExponent = static_cast<long>(length) - (negative ? 1 : 0);
    for (long exponentLength = 1; exponentLength <= 8; ++exponentLength) {
        const long zeros = digitsAndExponent - 2 - exponentLength;
        if (zeros < 0) break;
        const std::string exponent = std::to_string(308 - zeros);
        if (static_cast<long>(exponent.size()) == exponentLength)
            return (negative ? "-1" : "1") + std::string(static_cast<std::size_t>(zeros), '0') + "e" + exponent;
    }
    return negative ? "-1e308" : "1e308";  // not reached for a number that overflows
}

}  // namespace

std::string check(std::string_view text) { return Checker(text).run(); }

bool parse(std::string_view text, Json::Value& value, std::string& error) {
    Checker checker(text);
    error = checker.run();
    if (!error.empty()) return false;
    // A number beyond a double is valid JSON that JsonCpp cannot hold: it is read as 1e308 of its
    // sign, written in exactly as many bytes as its text, so that the offsets of every value (an
    // id is echoed from them) stay those of the text.
    std::string clamped;
    if (!checker.overflows().empty()) {
        clamped.assign(text.data(), text.size());
        for (const Checker::Overflow& overflow : checker.overflows())
            clamped.replace(overflow.offset, overflow.length, largestInBytes(overflow.length, overflow.negative));
        text = clamped;
    }
    // One reader for the whole run: building one costs more than parsing a short request. The
    // service answers from one thread.
    static const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        // Any value is JSON; what a request must be is for the caller to say.
        builder["strictRoot"] = false;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    std::string errors;
    bool ok = false;
    try {
        ok = reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    } catch (const std::exception& e) {
        errors = e.what();
    }
    if (!ok) error = oneLine(errors);
    return ok;
}

bool isUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const std::size_t length = utf8Length(p, end);
        if (length == 0) return false;
        p += length;
    }
    return true;
}

std::string writeCompact(const Json::Value& value) {
    static const std::unique_ptr<Json::StreamWriter> writer = [] {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["emitUTF8"] = true;
        return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
    }();
    std::ostringstream out;
    writer->write(value, &out);
    return out.str();
}

}  // namespace sim::json
