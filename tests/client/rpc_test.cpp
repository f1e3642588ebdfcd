/*
 * Checks the text layer of the JSON-RPC client on plain strings, with no socket or service.
 * Requests are encoded and compared with what JsonCpp reads or writes; reply lines are decoded,
 * and the outcome is a value, a ProtocolError for a line that breaks the rules, or a
 * JsonRpcException for a well-formed error reply. The printer-list decoders are run over the same
 * lines, since callers must see no difference between them.
 */
#include "client/rpc.h"

#include <tessarix/jsonrpcexception.h>

#include <json/reader.h>
#include <json/writer.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tessarix::rpc::ProtocolError;

// The default id is the one in most reply texts below, so a case fails for the defect it shows and
// not for its id.
Json::Value decode(const std::string& line, std::int64_t id = 7) {
    return tessarix::rpc::decodeReply(line.data(), line.size(), id);
}

// Depth 3 gives [[[]]].
std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(EncodeRequest, IsOneJsonRpcLine) {
    Json::Value params;
    params["printer"] = "vx2";
    const std::string line = tessarix::rpc::encodeRequest(12, "machine.home", params);
    ASSERT_EQ(line.back(), '\n');
    // The first newline must also be the last character: the newline marks the end of a request,
    // so one inside would split it in two.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    Json::Value request;
    std::istringstream in(line);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &request, nullptr));
    EXPECT_EQ(request["jsonrpc"], "2.0");
    EXPECT_EQ(request["id"], 12);
    EXPECT_EQ(request["method"], "machine.home");
    EXPECT_EQ(request["params"], params);
    // Null params leave the member out altogether instead of sending "params":null.
    EXPECT_EQ(tessarix::rpc::encodeRequest(1, "printers.list", Json::Value()).find("params"),
              std::string::npos);
}

// The line is written without building a JsonCpp object; it must be the one JsonCpp's compact
// writer makes of that object, escapes included.
TEST(EncodeRequest, IsWhatTheJsonCppWriterMakes) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    Json::Value params;
    params["text"] = "a\"b";
    // Each name tries a different path through the escaping: nothing to escape, a slash, a quote,
    // a backslash, a tab, a zero byte, then DEL, a two-byte character and a byte that is not valid
    // UTF-8. The length 5 is needed because the string constructor would otherwise stop at the
    // zero byte and keep only "nul".
    const std::vector<std::string> methods = {"printers.list", "",           "a/b",
                                              "quote\"d",      "back\\slash", "tab\there",
                                              std::string("nul\0x", 5), "\x7f\xc3\xa9\xff"};
    for (const std::string& method : methods) {
        for (const Json::Value& withParams : {Json::Value(), params}) {
            // JsonCpp keeps members sorted by name, whatever the order of assignment, so the
            // expected line for a/b without params is {"id":-5,"jsonrpc":"2.0","method":"a/b"}.
            // The encoder has to write its members in that same order.
            Json::Value request(Json::objectValue);
            request["jsonrpc"] = "2.0";
            request["id"] = Json::Int64(-5);
            request["method"] = method;
            if (!withParams.isNull()) request["params"] = withParams;
            EXPECT_EQ(tessarix::rpc::encodeRequest(-5, method, withParams),
                      Json::writeString(builder, request) + "\n");
        }
    }
}

TEST(DecodeReply, ReturnsTheResultOfTheMatchingReply) {
    EXPECT_EQ(decode(R"({"jsonrpc":"2.0","id":7,"result":{"a":[1,2]}})")["a"][1], 2);
    // A null result is a result, not a missing one, and neither the order of the members nor
    // blanks around the object matter.
    EXPECT_EQ(decode(R"(  {"result":null,"id":7,"jsonrpc":"2.0"}  )"), Json::Value());
}

TEST(DecodeReply, TurnsAnErrorReplyIntoAJsonRpcExceptionWithItsData) {
    // An error may carry a null id, because a service that could not read the request cannot know
    // its id. A success with a null id is refused, as the NullIdOnSuccess case below shows.
    for (const std::string id : {"7", "null"}) {
        try {
            decode(R"({"jsonrpc":"2.0","id":)" + id +
                   R"(,"error":{"code":-32001,"message":"Unknown printer","data":{"key":"x"}}})");
            FAIL() << "no exception";
        } catch (const JsonRpcException& e) {
            EXPECT_EQ(e.code(), -32001);
            EXPECT_EQ(e.message(), "Unknown printer");
            EXPECT_EQ(e.data()["key"], "x");
        }
    }
}

// One bad reply line. The name becomes part of the test's name, so it may hold only letters and
// digits; message is a piece of the error text, not the whole of it.
struct Malformed {
    const char* name;
    std::string line;
    std::string message;
};

class MalformedReply : public testing::TestWithParam<Malformed> {};

// Only ProtocolError is caught: a JsonRpcException here would mean that a broken line was taken
// for a proper error from the service, and fails the test.
TEST_P(MalformedReply, IsAProtocolErrorThatSaysWhy) {
    try {
        decode(GetParam().line);
        FAIL() << "accepted";
    } catch (const ProtocolError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

// Each line is meant to break one rule. In the UTF-8 cases, C3 28 lacks its continuation byte, C0
// AF is an overlong slash, ED A0 80 encodes a surrogate, and E2 82 stops one byte short. That last
// line is also unfinished JSON, yet the UTF-8 error must be the one reported. TooDeep puts 40
// arrays inside the reply object, beyond the limit of 32. The id must be the integer itself: "7"
// and 7.0 do not match 7.
INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedReply,
    testing::Values(
        Malformed{"Empty", "", "not JSON"},
        Malformed{"Garbage", "this is not JSON-RPC at all", "not JSON"},
        Malformed{"TrailingText", R"({"jsonrpc":"2.0","id":7,"result":1} x)", "not JSON"},
        Malformed{"Truncated", R"({"jsonrpc":"2.0","id":7,"resu)", "not JSON"},
        Malformed{"Comment", R"({"jsonrpc":"2.0","id":7,"result":1 /* c */})", "holds a comment"},
        Malformed{"RawControlCharacter", "{\"jsonrpc\":\"2.0\",\"id\":7,\"result\":\"a\tb\"}", "control character"},
        Malformed{"DuplicateKey", R"({"jsonrpc":"2.0","id":7,"result":1,"result":2})", "not JSON"},
        Malformed{"NotAnObject", R"([{"jsonrpc":"2.0","id":7,"result":1}])", "not a JSON object"},
        Malformed{"NoVersion", R"({"id":7,"result":1})", "not JSON-RPC 2.0"},
        Malformed{"WrongVersion", R"({"jsonrpc":"1.0","id":7,"result":1})", "not JSON-RPC 2.0"},
        Malformed{"NeitherResultNorError", R"({"jsonrpc":"2.0","id":7})", "exactly one of"},
        Malformed{"BothResultAndError",
                  R"({"jsonrpc":"2.0","id":7,"result":1,"error":{"code":1,"message":"m"}})",
                  "exactly one of"},
        Malformed{"OtherId", R"({"jsonrpc":"2.0","id":8,"result":1})", "id 8 does not match the request's id 7"},
        Malformed{"TextId", R"({"jsonrpc":"2.0","id":"7","result":1})", "does not match"},
        Malformed{"FractionId", R"({"jsonrpc":"2.0","id":7.0,"result":1})", "does not match"},
        Malformed{"NullIdOnSuccess", R"({"jsonrpc":"2.0","id":null,"result":1})", "does not match"},
        Malformed{"ErrorWithoutCode", R"({"jsonrpc":"2.0","id":7,"error":{"message":"m"}})", "integer \"code\""},
        Malformed{"ErrorWithTextCode", R"({"jsonrpc":"2.0","id":7,"error":{"code":"1","message":"m"}})", "integer \"code\""},
        Malformed{"ErrorNotObject", R"({"jsonrpc":"2.0","id":7,"error":"bad"})", "integer \"code\""},
        Malformed{"InvalidUtf8", "{\"jsonrpc\":\"2.0\",\"id\":7,\"result\":\"\xC3\x28\"}", "not valid UTF-8"},
        Malformed{"OverlongUtf8", "{\"jsonrpc\":\"2.0\",\"id\":7,\"result\":\"\xC0\xAF\"}", "not valid UTF-8"},
        Malformed{"Surrogate", "{\"jsonrpc\":\"2.0\",\"id\":7,\"result\":\"\xED\xA0\x80\"}", "not valid UTF-8"},
        Malformed{"CutUtf8", "{\"jsonrpc\":\"2.0\",\"id\":7,\"result\":\"\xE2\x82", "not valid UTF-8"},
        Malformed{"LoneLowSurrogate", R"({"jsonrpc":"2.0","id":7,"result":"\udc00"})", "lone surrogate escape"},
        Malformed{"LoneHighSurrogate", R"({"jsonrpc":"2.0","id":7,"result":"a\uD800"})", "lone surrogate escape"},
        Malformed{"HighSurrogateThenLetter", R"({"jsonrpc":"2.0","id":7,"result":"\ud800\u0041"})", "lone surrogate escape"},
        Malformed{"SurrogatesReversed", R"({"jsonrpc":"2.0","id":7,"result":"\udc00\ud800"})", "lone surrogate escape"},
        Malformed{"LoneSurrogateAsMemberName", R"({"jsonrpc":"2.0","id":7,"result":{"\udfff":1}})", "lone surrogate escape"},
        Malformed{"TooDeep", R"({"jsonrpc":"2.0","id":7,"result":)" + nested(40) + "}", "nested deeper than 32"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckLine, CountsOnlyBracketsOutsideStrings) {
    // A hundred brackets would break the depth limit if they counted. The escaped quote followed
    // by one more bracket checks that \" does not end the string.
    const std::string inString = "{\"a\":\"" + std::string(100, '[') + "\\\"[\"}";
    EXPECT_EQ(tessarix::rpc::checkLine(inString.data(), inString.size()), "");
    // Valid characters of two, three and four bytes, which must pass the UTF-8 check.
    const std::string utf8 = "{\"a\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x96\xA8\"}";
    EXPECT_EQ(tessarix::rpc::checkLine(utf8.data(), utf8.size()), "");
}

// Both printer-list decoders must accept and refuse the same lines.
using Decoder = std::function<std::vector<tessarix::Printer>(const std::string&)>;

// All of them expect id 3, the id that listReply writes.
const Decoder decoders[] = {
    [](const std::string& s) { return tessarix::rpc::decodePrinterList(s.data(), s.size(), 3); },
    [](const std::string& s) { return tessarix::rpc::decodePrinterListWithQt(s.data(), s.size(), 3); },
    [](const std::string& s) { return tessarix::rpc::decodePrinterListWithJsonCpp(s.data(), s.size(), 3); },
};

// The result is pasted in as raw text, so a case can also hold a list that is not valid.
std::string listReply(const std::string& result) {
    return R"({"jsonrpc":"2.0","id":3,"result":)" + result + "}";
}

TEST(DecodePrinterList, SortsByKeyAndIgnoresExtraFields) {
    const std::string line = listReply(
        R"([{"key":"b","displayName":"B printer","canPrint":true,"position":{"x":1}},)"
        R"({"key":"a","displayName":"A model","canPrint":false,"firmware":"7.2"},)"
        R"({"key":"c","displayName":"Caf\u00e9 \u20ac","canPrint":true}])");
    // Inside the loop, decode is the printer-list decoder and hides the helper of that name at the
    // top.
    for (const Decoder& decode : decoders) {
        const auto printers = decode(line);
        ASSERT_EQ(printers.size(), 3u);
        EXPECT_EQ(printers[0].key().name(), "a");
        EXPECT_FALSE(printers[0].canPrint());
        EXPECT_EQ(printers[1].displayName(), "B printer");
        EXPECT_TRUE(printers[1].canPrint());
        EXPECT_EQ(printers[2].displayName(), "Caf\xC3\xA9 \xE2\x82\xAC");
    }
}

TEST(DecodePrinterList, BothReadASurrogatePairAsTheSameCharacter) {
    const std::string line = listReply(
        R"([{"key":"p\ud83d\udda8","displayName":"\uD83D\uDDA8 \u001b","canPrint":true}])");
    for (const Decoder& decode : decoders) {
        const auto printers = decode(line);
        ASSERT_EQ(printers.size(), 1u);
        EXPECT_EQ(printers[0].key().name(), "p\xF0\x9F\x96\xA8");
        EXPECT_EQ(printers[0].displayName(), "\xF0\x9F\x96\xA8 \x1b");
    }
}

// An empty key counts as a missing one, and two printers may not share a key even if their other
// fields differ. When the error text quotes a key with control characters, they must appear as
// \x1b and \x07, so that printing the message cannot send them to a terminal.
TEST(DecodePrinterList, RefusesWhatIsNotAPrinterList) {
    const struct {
        std::string line;
        std::string message;
    } cases[] = {
        {listReply(R"({"key":"a"})"), "not an array"},
        {listReply(R"([1])"), "printer 0 of the list is not an object"},
        {listReply(R"([{"displayName":"A","canPrint":true}])"), "no string \"key\""},
        {listReply(R"([{"key":"","displayName":"A","canPrint":true}])"), "no string \"key\""},
        {listReply(R"([{"key":5,"displayName":"A","canPrint":true}])"), "no string \"key\""},
        {listReply(R"([{"key":"a","canPrint":true}])"), "no string \"displayName\""},
        {listReply(R"([{"key":"a","displayName":"A","canPrint":"yes"}])"), "no boolean \"canPrint\""},
        {listReply(R"([{"key":"a","displayName":"A","canPrint":true},{"key":"a","displayName":"B","canPrint":false}])"),
         "two printers have the key \"a\""},
        {R"({"jsonrpc":"2.0","id":4,"result":[]})", "does not match"},
        // Two distinct lone surrogates: one decoder would read them as one key, the other not.
        {listReply(R"([{"key":"\udc00","displayName":"A","canPrint":true},{"key":"\udc01","displayName":"B","canPrint":true}])"),
         "lone surrogate escape"},
        {listReply(R"([{"key":"k","displayName":"\udc00","canPrint":true}])"), "lone surrogate escape"},
        {listReply(R"([{"key":"a","displayName":"A","canPrint":true},{"key":"a","displayName":"\u001b[2J","canPrint":true}])"),
         "two printers have the key \"a\""},
        {listReply(R"([{"key":"\u001b]0;x\u0007","displayName":"A","canPrint":true},{"key":"\u001b]0;x\u0007","displayName":"B","canPrint":true}])"),
         "two printers have the key \"\\x1b]0;x\\x07\""},
        {"not json", "not JSON"},
    };
    for (const auto& c : cases) {
        for (const Decoder& decode : decoders) {
            try {
                decode(c.line);
                // Unlike FAIL, this does not return, so the remaining decoders and cases still
                // run.
                ADD_FAILURE() << "accepted " << c.line;
            } catch (const ProtocolError& e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                    << c.line << " -> " << e.what();
            }
        }
    }
}

// The direct reader of the usual reply shape hands anything else to Qt's parser; either way the
// outcome must be the one Qt's parser alone gives: the same printers, or the same error.
TEST(DecodePrinterList, DirectReaderAgreesWithQtParser) {
    // Turns whatever a decoder does into one text, so that a single comparison covers printers,
    // malformed lines and errors of the service. The prefixes keep the two kinds of failure apart
    // even when their messages are equal.
    auto outcome = [](std::vector<tessarix::Printer> (*decode)(const char*, std::size_t,
                                                               std::int64_t),
                      const std::string& line) {
        std::string text;
        try {
            for (const tessarix::Printer& p : decode(line.data(), line.size(), 3))
                text += p.key().name() + "|" + p.displayName() + "|" + (p.canPrint() ? "1" : "0") + ";";
        } catch (const ProtocolError& e) {
            text = std::string("malformed: ") + e.what();
        } catch (const JsonRpcException& e) {
            text = "error: " + e.message();
        }
        return text;
    };
    // The members stand in sorted order and the printers do not, so a result that matches also
    // shows that the list was sorted. The text has no brackets of its own and is pasted between
    // them.
    const std::string plain = R"({"canPrint":true,"displayName":"B printer","key":"b"},)"
                              R"({"canPrint":false,"displayName":"A model","key":"a"})";
    // The lines vary spacing, member order, escapes, extra and repeated members, number forms of
    // the id, trailing text and stray commas. No expected outcome is written beside them, because
    // Qt's decoder is the reference.
    const std::vector<std::string> lines = {
        R"({"id":3,"jsonrpc":"2.0","result":[)" + plain + "]}",
        " \t{ \"result\" : [ { \"key\" : \"x\" , \"displayName\" : \"\" , \"canPrint\" : true } ] ,"
        " \"id\" : 3 , \"jsonrpc\" : \"2.0\" }\r\n ",
        listReply("[]"),
        listReply(R"([{"key":"a","displayName":"Caf\u00e9","canPrint":true}])"),
        listReply(R"([{"key":"a","displayName":"Caf\xc3\xa9 \xe2\x82\xac","canPrint":true}])"),
        listReply(R"([{"key":"a","displayName":"A","canPrint":true,"note":"n","on":false,"x":null}])"),
        listReply(R"([{"key":"a","displayName":"A","canPrint":true,"count":5}])"),
        listReply(R"([{"key":"a","key":"b","displayName":"A","canPrint":true}])"),
        listReply(R"([{"key":"a","displayName":"A","canPrint":true,"canPrint":false}])"),
        // (Not a repeated "result": Qt 5.15's parser leaks the array that the repetition replaces.)
        R"({"jsonrpc":"2.0","id":3.0,"result":[)" + plain + "]}",
        R"({"jsonrpc":"2.0","id":03,"result":[]})",
        R"({"jsonrpc":"2.0","id":-3,"result":[]})",
        R"({"jsonrpc":"2.0","id":3,"result":[],"extra":1})",
        R"({"jsonrpc":"2.00","id":3,"result":[]})",
        R"({"jsonrpc":"2.0","id":3,"result":[]} x)",
        R"({"jsonrpc":"2.0","id":3,"result":[],})",
        R"({"jsonrpc":"2.0","id":3,"result":[{"key":"a","displayName":"A","canPrint":true},]})",
        R"({"jsonrpc":"2.0","id":3,"result":[)",
        listReply(R"([{"key":"","displayName":"A","canPrint":true}])"),
        listReply(R"([{"key":"a","displayName":"A","canPrint":tru}])"),
        listReply(R"([{"key":"b","displayName":"A","canPrint":true},{"key":"b","displayName":"B","canPrint":true}])"),
        R"({"jsonrpc":"2.0","id":3,"error":{"code":1,"message":"Busy"}})",
    };
    for (const std::string& line : lines) {
        EXPECT_EQ(outcome(tessarix::rpc::decodePrinterList, line),
                  outcome(tessarix::rpc::decodePrinterListWithQt, line))
            << line;
    }
    // Agreement alone would also hold if both decoders refused everything, so the outcome of the
    // first line is spelled out.
    EXPECT_EQ(outcome(tessarix::rpc::decodePrinterList, lines[0]),
              "a|A model|0;b|B printer|1;");
}

// A service error must leave each decoder as a JsonRpcException with its message and data intact;
// a ProtocolError would escape the catch and fail the test.
TEST(DecodePrinterList, PassesOnTheServicesError) {
    const std::string line =
        R"({"jsonrpc":"2.0","id":3,"error":{"code":-32000,"message":"Busy","data":[1]}})";
    for (const Decoder& decode : decoders) {
        try {
            decode(line);
            ADD_FAILURE() << "no exception";
        } catch (const JsonRpcException& e) {
            EXPECT_EQ(e.message(), "Busy");
            EXPECT_EQ(e.data()[0], 1);
        }
    }
}

}  // namespace
