// The stand-in service on the wire: request bytes in, exact reply bytes (or none) out, over both
// transports.
#include "rawclient.h"
#include "simprocess.h"

#include "sim/json.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testing_sim::RawClient;
using testing_sim::SimProcess;

// Escapes the quotation mark and the backslash, nothing else, so the expected texts passed in must
// hold no raw control characters. The text "id" with its own quotation marks, for example, comes
// out as "\"id\"".
std::string quoted(const std::string& text) {
    std::string json = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') json += '\\';
        json += c;
    }
    return json + "\"";
}

// Builds the reply as one exact string: the members stand in alphabetical order at both levels,
// because the tests compare bytes and not parsed JSON. data and id are JSON text that goes in as
// it stands, so a text id must bring its own quotation marks; message is not escaped.
std::string error(int code, const std::string& data, const char* message, const std::string& id) {
    return R"({"error":{"code":)" + std::to_string(code) + R"(,"data":)" + data + R"(,"message":")" + message +
           R"("},"id":)" + id + R"(,"jsonrpc":"2.0"})";
}
std::string parseError(const std::string& why) { return error(-32700, quoted(why), "Parse error", "null"); }
// The default id null is for requests whose id is missing or unusable. A caller passes the id only
// when the service could read one, as in the OldVersion row with 5.
std::string invalid(const std::string& why, const std::string& id = "null") {
    return error(-32600, quoted(why), "Invalid Request", id);
}
// Unlike the other two errors, data is an object that names the method here, not a plain text.
std::string noMethod(const std::string& method, const std::string& id) {
    return error(-32601, R"({"method":)" + quoted(method) + "}", "Method not found", id);
}

// Sent after a request that must get no reply: its reply must be the next line.
const std::string probe = R"({"jsonrpc":"2.0","method":"probe","id":"probe"})";

// The order of printers and of members is part of the expectation, since this text is pasted into
// replies that are compared byte for byte. It must stay above wireCases, which copies it during
// static initialisation.
const std::string sampleList =
    R"j([{"canPrint":true,"displayName":"Vandrel X2 (workshop)","key":"vx2-4f1c"},)j"
    R"j({"canPrint":true,"displayName":"Vandrel Mini (front office)","key":"vmini-07a3"},)j"
    R"j({"canPrint":true,"displayName":"Vandrel X2 Pro (lab bench 3)","key":"vx2pro-b812"},)j"
    R"j({"canPrint":false,"displayName":"Vandrel X2","key":"model-vx2"},)j"
    R"j({"canPrint":false,"displayName":"Vandrel Mini","key":"model-vmini"}])j";

// Joins count copies with commas and no blanks: a count of 2 gives [r,r] for the request r, and 0
// gives [].
std::string batchOf(int count, const std::string& request) {
    std::string batch = "[";
    for (int i = 0; i < count; ++i) batch += (i ? "," : "") + request;
    return batch + "]";
}

// The request is held without its line end, which the test adds; a request with a newline inside
// would reach the service as two lines.
struct WireCase {
    const char* name;
    std::string request;
    std::string reply;  // empty: no reply at all
};

// All rows go over one connection in this order, so a surplus reply in one row would show up as a
// wrong reply in a later one. Byte positions in the expected errors count from 1: in Comment the
// slash follows 17 bytes and is reported at 18, and in Truncated byte 31 lies just past the 30
// bytes sent. The two last batches mark the limit: 100 notifications pass in silence, 101 get a
// single error instead of a reply for each.
const WireCase wireCases[] = {
    // Strict JSON: what JsonCpp alone would let through.
    {"Comment", R"({"jsonrpc":"2.0",/* c */"method":"printers.list","id":1})", parseError("a comment at byte 18")},
    {"RawTab", "{\"jsonrpc\":\"2.0\",\"method\":\"a\tb\",\"id\":1}",
     parseError("a raw control character in a string at byte 29")},
    {"NotUtf8", "{\"jsonrpc\":\"2.0\",\"method\":\"no.such\xff\",\"id\":2}",
     parseError("a byte that is not UTF-8 at byte 35")},
    {"JobNameNotUtf8",
     "{\"jsonrpc\":\"2.0\",\"method\":\"jobs.submit\",\"id\":2,\"params\":{\"name\":\"\xff\"}}",
     parseError("a byte that is not UTF-8 at byte 66")},
    {"OverlongUtf8", "{\"jsonrpc\":\"2.0\",\"method\":\"\xc0\xaf\",\"id\":2}",
     parseError("a byte that is not UTF-8 at byte 28")},
    {"LoneLowSurrogate", R"({"jsonrpc":"2.0","method":"x","id":"\udc00"})",
     parseError("a lone surrogate escape at byte 37")},
    {"HighSurrogateAlone", R"({"jsonrpc":"2.0","method":"x","id":"\ud800\u0041"})",
     parseError("a lone surrogate escape at byte 37")},
    {"BadEscape", R"({"jsonrpc":"2.0","method":"\x41","id":1})",
     parseError("an escape that JSON does not have at byte 28")},
    {"LeadingZero", R"({"jsonrpc":"2.0","method":"x","id":01})", parseError("neither ',' nor '}' at byte 37")},
    {"NumberWithoutFraction", R"({"jsonrpc":"2.0","method":"x","id":1.})",
     parseError("a number without its digits at byte 38")},
    {"ByteOrderMark", "\xef\xbb\xbf{}", parseError("a character that cannot start a value at byte 1")},
    {"TooDeep", std::string(33, '[') + std::string(33, ']'), parseError("nested deeper than 32 levels at byte 33")},
    {"TextAfterTheValue", R"({"jsonrpc":"2.0","method":"x","id":1} x)",
     parseError("text after the JSON value at byte 39")},
    {"RepeatedMember", R"({"jsonrpc":"2.0","jsonrpc":"2.0","method":"x","id":1})",
     parseError("Line 1, Column 18 Duplicate key: 'jsonrpc'")},
    // Only the repeated member is named, not what the parser met after skipping past it.
    {"RepeatedMemberInParams", R"({"jsonrpc":"2.0","id":1,"method":"x","params":{"a":{"b":1},"a":{"c":2,"d":3}}})",
     parseError("Line 1, Column 60 Duplicate key: 'a'")},
    {"RepeatedObjectMember", R"({"p":{"a":1,"a":2},"q":{"r":1}})", parseError("Line 1, Column 13 Duplicate key: 'a'")},
    // Numbers beyond a double are valid JSON: read as 1e308 or -1e308, the id kept as written.
    {"NumberOutOfRange", R"({"jsonrpc":"2.0","method":"x","id":1,"params":[1e999]})", noMethod("x", "1")},
    {"IdOutOfRange", R"({"jsonrpc":"2.0","method":"x","id":1e400})", noMethod("x", "1e400")},
    {"IdOf310Digits", R"({"jsonrpc":"2.0","method":"x","id":-)" + std::string(310, '9') + "}",
     noMethod("x", "-" + std::string(310, '9'))},
    {"IdOutOfRangeWithFraction", R"({"jsonrpc":"2.0","method":"x","id":-1.5E+400})", noMethod("x", "-1.5E+400")},
    {"JogBeyondADouble",
     R"({"jsonrpc":"2.0","method":"machine.jog","id":2,"params":{"printer":"vx2-4f1c","axis":"x","distance":-1e400}})",
     R"({"error":{"code":-32002,"message":"A jog distance must be non-zero and at most 225 mm"},"id":2,"jsonrpc":"2.0"})"},
    {"Truncated", R"({"jsonrpc":"2.0","method":"x",)", parseError("no member name at byte 31")},

    // Invalid requests: answered with the id when it can be read, else with null.
    {"MethodNotText", R"({"jsonrpc": "2.0", "method": 1, "params": "bar"})", invalid("\"method\" must be a string")},
    {"EmptyObject", "{}", invalid("\"jsonrpc\" must be \"2.0\"")},
    {"OldVersion", R"({"jsonrpc":"1.0","method":"sim.state","id":5})", invalid("\"jsonrpc\" must be \"2.0\"", "5")},
    {"ParamsText", R"({"jsonrpc":"2.0","method":"sim.state","params":"bar","id":3})",
     invalid("\"params\" must be an object or an array", "3")},
    {"ParamsNull", R"({"jsonrpc":"2.0","method":"sim.state","params":null,"id":3})",
     invalid("\"params\" must be an object or an array", "3")},
    {"UnknownMember", R"({"jsonrpc":"2.0","method":"sim.state","id":4,"param":{}})",
     invalid("unknown member \"param\"", "4")},
    {"IdArray", R"({"jsonrpc":"2.0","method":"sim.state","id":[1]})",
     invalid("\"id\" must be a string, a number or null")},
    {"IdBoolean", R"({"jsonrpc":"2.0","method":"sim.state","id":true})",
     invalid("\"id\" must be a string, a number or null")},
    {"NotAnObject", "42", invalid("a request must be a JSON object")},

    // Valid requests and notifications; the id comes back byte for byte.
    {"List", R"({"jsonrpc":"2.0","method":"printers.list","id":7})",
     R"({"id":7,"jsonrpc":"2.0","result":)" + sampleList + "}"},
    {"ListWithEmptyParams", R"({"jsonrpc":"2.0","method":"printers.list","params":{},"id":"x"})",
     R"({"id":"x","jsonrpc":"2.0","result":)" + sampleList + "}"},
    {"UnknownMethod", R"({"jsonrpc":"2.0","method":"no.such","id":"a\u00e9"})", noMethod("no.such", R"("a\u00e9")")},
    {"FractionalId", R"({"jsonrpc":"2.0","method":"no.such","id":1.0})", noMethod("no.such", "1.0")},
    {"NullId", R"({"jsonrpc":"2.0","method":"no.such","id":null})", noMethod("no.such", "null")},
    {"Notification", R"({"jsonrpc":"2.0","method":"printers.list"})", ""},
    {"NotificationOfAnUnknownMethod", R"({"jsonrpc":"2.0","method":"no.such","params":[]})", ""},
    {"BlankLine", " \t\r", ""},

    // Batches.
    {"EmptyBatch", "[]", invalid("an empty batch")},
    {"BatchOfNonObjects", "[1,[]]",
     "[" + invalid("a request must be a JSON object") + "," + invalid("a request must be a JSON object") + "]"},
    {"MixedBatch",
     R"([{"jsonrpc":"2.0","method":"no.such","id":"a"},{"jsonrpc":"2.0","method":"printers.list"},)"
     R"({"jsonrpc":"2.0","method":"printers.list","id":2},{"jsonrpc":"2.0","id":3}])",
     "[" + noMethod("no.such", R"("a")") + R"(,{"id":2,"jsonrpc":"2.0","result":)" + sampleList + "}," +
         invalid("\"method\" must be a string", "3") + "]"},
    {"BatchOfNotifications", batchOf(100, R"({"jsonrpc":"2.0","method":"printers.list"})"), ""},
    {"BatchTooLarge", batchOf(101, R"({"jsonrpc":"2.0","method":"printers.list"})"),
     invalid("a batch of more than 100 requests")},
};

// The parameter names the transport, and every test starts a service of its own, so no state
// passes from one test to the next.
class Wire : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Port 0 lets the system pick a free port, so test runs side by side do not collide. The
        // tests therefore connect to what address() reports and not to this text.
        const std::string listen = std::string(GetParam()) == "tcp"
                                       ? "tcp:127.0.0.1:0"
                                       : "unix:" + testing_sim::socketPath(dir_);
        sim_ = std::make_unique<SimProcess>(QStringList{"--listen", QString::fromStdString(listen)});
        ASSERT_TRUE(sim_->listening()) << sim_->standardError();
    }

    // Declared before sim_ and so destroyed after it: the directory that holds the Unix socket
    // outlives the service process.
    QTemporaryDir dir_;
    std::unique_ptr<SimProcess> sim_;
};

// Sends each row and waits for its reply before the next row, so a failure can be tied to the row
// named in the message. A mismatch does not end the loop, but a failed send does.
TEST_P(Wire, AnswersEachRequestExactlyOrNotAtAll) {
    RawClient client(sim_->address());
    ASSERT_TRUE(client.connected());
    const std::string probeReply = noMethod("probe", R"("probe")");
    for (const WireCase& c : wireCases) {
        ASSERT_TRUE(client.send(c.request + "\n")) << c.name;
        // Silence is proved without waiting for a timeout: a wrong reply to the row would arrive
        // before the probe's and be compared with it.
        if (c.reply.empty()) {
            ASSERT_TRUE(client.send(probe + "\n")) << c.name;
            EXPECT_EQ(client.readLine().value_or("(no line)"), probeReply) << c.name;
        } else {
            EXPECT_EQ(client.readLine().value_or("(no line)"), c.reply) << c.name;
        }
    }
    // Nothing that was refused reached the state: it is still valid UTF-8 for every client.
    ASSERT_TRUE(client.send(R"({"jsonrpc":"2.0","method":"sim.state","id":1})" "\n"));
    const std::string state = client.readLine().value_or("");
    EXPECT_TRUE(sim::json::isUtf8(state));
    EXPECT_EQ(sim::json::check(state), "");
}

// Sends 300 requests in one go before reading anything, so the service has to split the stream
// into lines itself and keep the order. The ids 0 to 299 show any swap, loss or repetition.
TEST_P(Wire, AnswersPipelinedRequestsInOrder) {
    RawClient client(sim_->address());
    std::string requests;
    for (int i = 0; i < 300; ++i)
        requests += R"({"jsonrpc":"2.0","method":"printers.list","id":)" + std::to_string(i) + "}\n";
    ASSERT_TRUE(client.send(requests));
    // Stops at the first mismatch. With a wait of up to 5 seconds for each line, going on after
    // the service fell silent could take 300 times 5 seconds, or 25 minutes.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(client.readLine().value_or(""),
                  R"({"id":)" + std::to_string(i) + R"(,"jsonrpc":"2.0","result":)" + sampleList + "}");
}

// Closing the sending side must not discard a complete line that was already sent. The unfinished
// second probe must not keep the connection open either: the service is expected to close it once
// the first is answered.
TEST_P(Wire, AnswersTheLinesSentBeforeTheClientStoppedSending) {
    RawClient client(sim_->address());
    ASSERT_TRUE(client.send(probe + "\n" + probe));  // the second has no '\n': no request
    client.finishSending();
    EXPECT_EQ(client.readLine().value_or(""), noMethod("probe", R"("probe")"));
    EXPECT_TRUE(client.closedByService());
}

// The parameter doubles as the last part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Transports, Wire, testing::Values("unix", "tcp"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
