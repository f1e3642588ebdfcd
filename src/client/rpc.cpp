#include "client/rpc.h"

#include "client/visibletext.h"

#include <tessarix/jsonrpcexception.h>

#include <json/reader.h>
#include <json/writer.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <sstream>
#include <string_view>
#include <unordered_set>

namespace tessarix::rpc {

namespace {

[[noreturn]] void malformed(const std::string& what) { throw ProtocolError(what); }

// The writer and the reader are built once per thread and reused: building them from their
// builders on every request cost more than the rest of a request on an open connection. Both
// start afresh with every document, so reuse carries nothing from one call into the next.
Json::StreamWriter& compactWriter() {
    thread_local const std::unique_ptr<Json::StreamWriter> writer = [] {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["emitUTF8"] = true;
        return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
    }();
    return *writer;
}

Json::CharReader& strictReader() {
    thread_local const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        builder["stackLimit"] = maxNesting + 1;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    return *reader;
}

std::string compact(const Json::Value& value) {
    thread_local std::ostringstream stream;
    stream.str(std::string());
    stream.clear();
    compactWriter().write(value, &stream);
    return stream.str();
}

// JsonCpp lists every error over several lines; the first says enough, on one line.
std::string firstError(const std::string& errors) {
    std::string first;
    std::istringstream in(errors);
    std::string line;
    for (int i = 0; i < 2 && std::getline(in, line); ++i) {
        const auto start = line.find_first_not_of(" *");
        if (start == std::string::npos) continue;
        if (!first.empty()) first += ": ";
        first += line.substr(start);
    }
    while (!first.empty() && first.back() == '.') first.pop_back();
    return first.empty() ? "unreadable" : first;
}

Json::Value parseStrict(const char* data, std::size_t size) {
    if (const std::string problem = checkLine(data, size); !problem.empty()) malformed(problem);
    Json::Value root;
    std::string errors;
    bool ok = false;
    try {
        ok = strictReader().parse(data, data + size, &root, &errors);
    } catch (const std::exception& e) {
        errors = e.what();
    }
    if (!ok) malformed("the reply is not JSON (" + firstError(errors) + ")");
    return root;
}

std::string describeId(const Json::Value& id) {
    return id.isNull() ? std::string("null") : compact(id);
}

// Checks the envelope and returns the result, or throws the error the service answered with.
Json::Value takeResult(Json::Value& reply, std::int64_t id) {
    if (!reply.isObject()) malformed("the reply is not a JSON object");
    const Json::Value& version = reply["jsonrpc"];
    if (!version.isString() || version.asString() != "2.0")
        malformed("the reply is not JSON-RPC 2.0 (no \"jsonrpc\": \"2.0\")");
    const bool hasResult = reply.isMember("result");
    const bool hasError = reply.isMember("error");
    if (hasResult == hasError)
        malformed("the reply must hold exactly one of \"result\" and \"error\"");
    const Json::Value& replyId = reply["id"];
    const bool idMatches = (replyId.isInt64() && replyId.type() != Json::realValue &&
                            replyId.asInt64() == id);
    // A service that could not read the request at all answers an error with a null id.
    if (!idMatches && !(hasError && replyId.isNull()))
        malformed("the reply's id " + describeId(replyId) + " does not match the request's id " +
                  std::to_string(id));
    if (hasError) {
        const Json::Value& error = reply["error"];
        if (!error.isObject() || !error["code"].isInt() || error["code"].type() == Json::realValue ||
            !error["message"].isString())
            malformed("the error reply has no integer \"code\" and string \"message\"");
        throw JsonRpcException(error["code"].asInt(), error["message"].asString(),
                               error.get("data", Json::Value()));
    }
    Json::Value result;
    result.swap(reply["result"]);
    return result;
}

void sortAndCheckKeys(std::vector<Printer>& printers) {
    // The service sends its list in key order already; checking that costs one comparison per
    // printer, sorting it again many.
    if (!std::is_sorted(printers.begin(), printers.end())) std::sort(printers.begin(), printers.end());
    for (std::size_t i = 1; i < printers.size(); ++i)
        if (printers[i].key() == printers[i - 1].key())
            malformed("two printers have the key \"" + text::visible(printers[i].key().name()) + "\"");
}

// The UTF-16 unit of the escape \\uXXXX at data[at], or -1 when there is none.
int escapedUnit(const unsigned char* data, std::size_t size, std::size_t at) {
    if (at + 6 > size || data[at] != '\\' || data[at + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
        const unsigned char h = data[k];
        const int digit = h >= '0' && h <= '9'   ? h - '0'
                          : h >= 'a' && h <= 'f' ? h - 'a' + 10
                          : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                 : -1;
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// ASCII that a string may hold as it is: no control character, quote or backslash.
bool plainInString(unsigned char c) {
    static const auto table = [] {
        std::array<bool, 256> plain{};
        for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
        return plain;
    }();
    return table[c];
}

[[noreturn]] void badPrinter(std::size_t index, const char* what) {
    malformed("printer " + std::to_string(index) + " of the list " + what);
}

// A reader for the usual shape of a "printers.list" success, straight from the bytes into the
// printers, without a document in between: the root object with "jsonrpc", "id" and "result",
// each once and in any order, and a result of printer objects with "key", "displayName" and
// "canPrint" and perhaps other plain members. It decides nothing on its own: whatever it does not
// know for certain (an escape in a string, a nested member, a repeated name, a number that is
// not a plain integer, anything malformed) makes it give up, and the general path reads the line
// and gives the verdict. The line has passed checkLine, so its strings are valid UTF-8 without
// control characters.
class PrinterListReader {
public:
    PrinterListReader(const char* data, std::size_t size) : at_(data), end_(data + size) {}

    bool read(std::int64_t id, std::vector<Printer>& printers) {
        if (!consume('{')) return false;
        bool version = false, idSeen = false, result = false;
        do {
            std::string_view name;
            if (!string(name) || !consume(':')) return false;
            if (name == "jsonrpc") {
                std::string_view value;
                if (version || !string(value) || value != "2.0") return false;
                version = true;
            } else if (name == "id") {
                if (idSeen || !integer(id)) return false;
                idSeen = true;
            } else if (name == "result") {
                if (result || !list(printers)) return false;
                result = true;
            } else {
                return false;
            }
        } while (consume(','));
        if (!consume('}') || !version || !idSeen || !result) return false;
        space();
        return at_ == end_;
    }

private:
    const char* at_;
    const char* end_;

    void space() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
    }

    bool consume(char c) {
        space();
        if (at_ == end_ || *at_ != c) return false;
        ++at_;
        return true;
    }

    // A string without escapes.
    bool string(std::string_view& text) {
        if (!consume('"')) return false;
        const char* start = at_;
        while (at_ != end_ && *at_ != '"' && *at_ != '\\') ++at_;
        if (at_ == end_ || *at_ != '"') return false;
        text = std::string_view(start, static_cast<std::size_t>(at_ - start));
        ++at_;
        return true;
    }

    // An integer written plainly that equals expected.
    bool integer(std::int64_t expected) {
        space();
        const char* start = at_;
        if (at_ != end_ && *at_ == '-') ++at_;
        const char* digits = at_;
        while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
        const std::size_t count = static_cast<std::size_t>(at_ - digits);
        if (count == 0 || count > 18 || (count > 1 && *digits == '0')) return false;
        if (at_ != end_ && (*at_ == '.' || *at_ == 'e' || *at_ == 'E')) return false;
        return std::to_string(expected) == std::string_view(start, static_cast<std::size_t>(at_ - start));
    }

    bool word(std::string_view expected) {
        if (static_cast<std::size_t>(end_ - at_) < expected.size() ||
            std::string_view(at_, expected.size()) != expected)
            return false;
        at_ += expected.size();
        return true;
    }

    bool boolean(bool& value) {
        space();
        if (word("true"))
            value = true;
        else if (word("false"))
            value = false;
        else
            return false;
        return true;
    }

    // A member this reader does not use: a string, true, false or null.
    bool skipPlainValue() {
        space();
        std::string_view ignored;
        if (at_ != end_ && *at_ == '"') return string(ignored);
        return word("true") || word("false") || word("null");
    }

    bool list(std::vector<Printer>& printers) {
        if (!consume('[')) return false;
        if (consume(']')) return true;
        do {
            if (!printer(printers)) return false;
        } while (consume(','));
        return consume(']');
    }

    bool printer(std::vector<Printer>& printers) {
        if (!consume('{')) return false;
        std::string_view key, displayName;
        bool canPrint = false;
        bool keySeen = false, nameSeen = false, canPrintSeen = false;
        if (!consume('}')) {
            do {
                std::string_view name;
                if (!string(name) || !consume(':')) return false;
                if (name == "key") {
                    if (keySeen || !string(key)) return false;
                    keySeen = true;
                } else if (name == "displayName") {
                    if (nameSeen || !string(displayName)) return false;
                    nameSeen = true;
                } else if (name == "canPrint") {
                    if (canPrintSeen || !boolean(canPrint)) return false;
                    canPrintSeen = true;
                } else if (!skipPlainValue()) {
                    return false;
                }
            } while (consume(','));
            if (!consume('}')) return false;
        }
        if (!keySeen || key.empty() || !nameSeen || !canPrintSeen) return false;
        printers.emplace_back(MachineName(std::string(key)), std::string(displayName), canPrint);
        return true;
    }
};

// Qt's parser is the faster one for large lists (see docs/performance-client.md). The checks of
// the envelope and of error replies stay with JsonCpp: an error needs its data as a JsonCpp
// value, and a reply that is not a plain success goes through the strict path entirely. The
// line has passed checkLine.
std::vector<Printer> decodeCheckedWithQt(const char* data, std::size_t size, std::int64_t id) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) malformed("the reply is too large");
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(data, static_cast<int>(size)), &error);
    const QJsonObject reply = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        reply.value(QLatin1String("jsonrpc")) != QLatin1String("2.0") ||
        reply.contains(QLatin1String("error")) || !reply.contains(QLatin1String("result")) ||
        reply.value(QLatin1String("id")) != QJsonValue(double(id))) {
        // Not a well-formed success: let the strict path say what it is.
        decodeReply(data, size, id);
        malformed("the reply is not JSON");
    }
    const QJsonValue result = reply.value(QLatin1String("result"));
    if (!result.isArray()) malformed("the printer list is not an array");
    const QJsonArray list = result.toArray();
    std::vector<Printer> printers;
    printers.reserve(static_cast<std::size_t>(list.size()));
    const QLatin1String keyName("key"), displayName("displayName"), canPrintName("canPrint");
    std::size_t i = 0;
    for (const QJsonValue& value : list) {
        if (!value.isObject()) badPrinter(i, "is not an object");
        const QJsonObject p = value.toObject();
        const QJsonValue key = p.value(keyName);
        const QJsonValue name = p.value(displayName);
        const QJsonValue canPrint = p.value(canPrintName);
        if (!key.isString() || key.toString().isEmpty()) badPrinter(i, "has no string \"key\"");
        if (!name.isString()) badPrinter(i, "has no string \"displayName\"");
        if (!canPrint.isBool()) badPrinter(i, "has no boolean \"canPrint\"");
        printers.emplace_back(MachineName(key.toString().toStdString()),
                              name.toString().toStdString(), canPrint.toBool());
        ++i;
    }
    sortAndCheckKeys(printers);
    return printers;
}

}  // namespace

// Written out directly: building a JsonCpp object for four members cost more than the write.
// The members come in the order JsonCpp sorts them in, and a method name that JSON would have to
// escape goes through the writer, so the line is the one the writer would make.
std::string encodeRequest(std::int64_t id, const std::string& method, const Json::Value& params) {
    const bool plainMethod = std::none_of(method.begin(), method.end(), [](char c) {
        return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
    std::string line = "{\"id\":";
    line += std::to_string(id);
    line += ",\"jsonrpc\":\"2.0\",\"method\":";
    if (plainMethod) {
        line += '"';
        line += method;
        line += '"';
    } else {
        line += compact(Json::Value(method));
    }
    if (!params.isNull()) {
        line += ",\"params\":";
        line += compact(params);
    }
    line += "}\n";
    return line;
}

std::string checkLine(const char* data, std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = p[i];
        if (inString && plainInString(c)) {
            // The bulk of a long reply: plain text inside strings, passed in a tight loop.
            while (i + 1 < size && plainInString(p[i + 1])) ++i;
            continue;
        }
        if (c < 0x80) {
            if (inString) {
                if (c == '\\') {
                    // The two parsers read a lone surrogate escape differently (one keeps it as
                    // invalid UTF-8, the other replaces it), so neither may see one.
                    const int unit = escapedUnit(p, size, i);
                    if (unit >= 0xDC00 && unit <= 0xDFFF)
                        return "the reply holds a lone surrogate escape in a string";
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        const int second = escapedUnit(p, size, i + 6);
                        if (second < 0xDC00 || second > 0xDFFF)
                            return "the reply holds a lone surrogate escape in a string";
                        i += 11;  // The pair, read as one character.
                    } else {
                        ++i;  // The escaped character cannot end the string.
                    }
                }
                else if (c == '"') inString = false;
                else if (c < 0x20) return "the reply is not JSON (a control character in a string)";
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                if (++depth > maxNesting)
                    return "the reply is nested deeper than " + std::to_string(maxNesting) + " levels";
            } else if (c == ']' || c == '}') {
                --depth;
            } else if (c == '/') {
                return "the reply is not JSON (it holds a comment)";
            }
            continue;
        }
        const std::size_t length = text::utf8SequenceLength(p + i, size - i);
        if (length == 0) return "the reply is not valid UTF-8";
        i += length - 1;
    }
    return {};
}

Json::Value decodeReply(const char* data, std::size_t size, std::int64_t id) {
    Json::Value reply = parseStrict(data, size);
    return takeResult(reply, id);
}

std::vector<Printer> decodePrinterListWithJsonCpp(const char* data, std::size_t size,
                                                  std::int64_t id) {
    const Json::Value list = decodeReply(data, size, id);
    if (!list.isArray()) malformed("the printer list is not an array");
    std::vector<Printer> printers;
    printers.reserve(list.size());
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& p = list[i];
        if (!p.isObject()) badPrinter(i, "is not an object");
        const Json::Value& key = p["key"];
        const Json::Value& name = p["displayName"];
        const Json::Value& canPrint = p["canPrint"];
        if (!key.isString() || key.asString().empty()) badPrinter(i, "has no string \"key\"");
        if (!name.isString()) badPrinter(i, "has no string \"displayName\"");
        if (!canPrint.isBool()) badPrinter(i, "has no boolean \"canPrint\"");
        printers.emplace_back(MachineName(key.asString()), name.asString(), canPrint.asBool());
    }
    sortAndCheckKeys(printers);
    return printers;
}

std::vector<Printer> decodePrinterList(const char* data, std::size_t size, std::int64_t id) {
    if (const std::string problem = checkLine(data, size); !problem.empty()) malformed(problem);
    std::vector<Printer> printers;
    if (PrinterListReader(data, size).read(id, printers)) {
        sortAndCheckKeys(printers);
        return printers;
    }
    return decodeCheckedWithQt(data, size, id);
}

std::vector<Printer> decodePrinterListWithQt(const char* data, std::size_t size, std::int64_t id) {
    if (const std::string problem = checkLine(data, size); !problem.empty()) malformed(problem);
    return decodeCheckedWithQt(data, size, id);
}

}  // namespace tessarix::rpc
