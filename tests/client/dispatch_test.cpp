#include "sim/dispatch.h"

#include <json/reader.h>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. After bad text the
// test goes on with whatever was parsed and is marked as failed.
Json::Value parse(const std::string& text) {
    Json::Value value;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &value, nullptr)) << text;
    return value;
}

class Dispatch : public testing::Test {
protected:
    void SetUp() override {
        state_.printers = sim::samplePrinters();
        sim::addPrinterMethods(table_);
        // The return type is written out because a lambda that only throws would otherwise return
        // void and not fit the table. The RpcError must reach the client with its own code and
        // data.
        table_["test.fail"] = [](sim::State&, const Json::Value&) -> Json::Value {
            throw sim::RpcError{-32002, "Out of range", Json::Value("x")};
        };
        // An exception that is not an RpcError: the dispatcher has to turn it into InternalError
        // instead of letting it escape.
        table_["test.crash"] = [](sim::State&, const Json::Value&) -> Json::Value {
            throw std::runtime_error("bad state");
        };
        table_["test.echo"] = [](sim::State&, const Json::Value& params) { return params; };
    }

    // Only for lines that must be answered. A missing answer is recorded as a failure and then
    // read as JSON null, so the caller still gets a value to look at.
    Json::Value reply(const std::string& line) {
        const auto text = sim::handleRequest(state_, table_, line);
        EXPECT_TRUE(text.has_value()) << line;
        // A reply must fit on one line, so a line break inside a value has to be written as an
        // escape.
        EXPECT_EQ(text.value_or("").find('\n'), std::string::npos);
        return parse(text.value_or("null"));
    }

    sim::State state_;
    sim::MethodTable table_;
};

TEST_F(Dispatch, AnswersWithTheMethodsResultAndTheRequestsId) {
    // In the raw string \n is a JSON escape, which the parser turns into a real line break. The
    // echo sends it back, so this also tests that the writer escapes it again. The id is text and
    // must not become a number.
    const Json::Value r = reply(R"({"jsonrpc":"2.0","id":"abc","method":"test.echo","params":[1,"a\nb"]})");
    EXPECT_EQ(r["jsonrpc"], "2.0");
    EXPECT_EQ(r["id"], "abc");
    EXPECT_EQ(r["result"][1], "a\nb");
}

TEST_F(Dispatch, ListsOnlyWhatTheClientReadsOfEachPrinter) {
    // Gives the first printer a field that the state holds but the list must leave out.
    state_.printers[0]["position"]["x"] = 10;
    const Json::Value list = reply(R"({"jsonrpc":"2.0","id":1,"method":"printers.list"})")["result"];
    ASSERT_EQ(list.size(), 5u);
    // JsonCpp returns member names in sorted order, so the expected names are sorted too.
    EXPECT_EQ(list[0].getMemberNames(), (std::vector<std::string>{"canPrint", "displayName", "key"}));
    int connected = 0;
    for (const Json::Value& p : list) connected += p["canPrint"].asBool();
    EXPECT_EQ(connected, 3);
}

TEST_F(Dispatch, ShowsTheWholeStateForTests) {
    state_.jobs.append("job");
    const Json::Value all = reply(R"({"jsonrpc":"2.0","id":1,"method":"sim.state"})")["result"];
    EXPECT_EQ(all["printers"], state_.printers);
    EXPECT_EQ(all["jobs"][0], "job");
}

TEST_F(Dispatch, AnswersBadRequestsWithTheirJsonRpcErrors) {
    // The id comes back whenever it can be read and has a valid type, even if the rest of the
    // request is bad: 2 is kept without "jsonrpc". Text that is no JSON, an array, or an object as
    // id gives a null id.
    const struct {
        std::string line;
        int code;
        Json::Value id;
    } cases[] = {
        {"{not json", sim::ParseError, Json::Value()},
        {"[]", sim::InvalidRequest, Json::Value()},
        {R"({"jsonrpc":"2.0","id":{},"method":"test.echo"})", sim::InvalidRequest, Json::Value()},
        {R"({"id":2,"method":"test.echo"})", sim::InvalidRequest, 2},
        {R"({"jsonrpc":"2.0","id":3,"method":7})", sim::InvalidRequest, 3},
        {R"({"jsonrpc":"2.0","id":4,"method":"no.such"})", sim::MethodNotFound, 4},
        {R"({"jsonrpc":"2.0","id":5,"method":"test.echo","params":"x"})", sim::InvalidRequest, 5},
        {R"({"jsonrpc":"2.0","id":6,"method":"test.fail"})", -32002, 6},
        {R"({"jsonrpc":"2.0","id":7,"method":"test.crash"})", sim::InternalError, 7},
    };
    for (const auto& c : cases) {
        const Json::Value r = reply(c.line);
        EXPECT_EQ(r["error"]["code"], c.code) << c.line;
        EXPECT_TRUE(r["error"]["message"].isString()) << c.line;
        EXPECT_EQ(r["id"], c.id) << c.line;
    }
    // Two errors also carry data: an unknown method is named in it, and the value thrown by
    // test.fail arrives unchanged.
    EXPECT_EQ(reply(R"({"jsonrpc":"2.0","id":4,"method":"no.such"})")["error"]["data"]["method"], "no.such");
    EXPECT_EQ(reply(R"({"jsonrpc":"2.0","id":6,"method":"test.fail"})")["error"]["data"], "x");
}

TEST_F(Dispatch, AnswersNoNotification) {
    // None of these has an id. Silence is required even where the method is unknown or throws,
    // cases that give an error reply when an id is present.
    for (const char* line : {R"({"jsonrpc":"2.0","method":"test.echo"})",
                             R"({"jsonrpc":"2.0","method":"no.such"})",
                             R"({"jsonrpc":"2.0","method":"test.fail"})"})
        EXPECT_FALSE(sim::handleRequest(state_, table_, line).has_value()) << line;
}

TEST_F(Dispatch, FindsPrintersByKey) {
    // Must be an ASSERT, since the next line dereferences the pointer.
    ASSERT_NE(state_.findPrinter("model-vx2"), nullptr);
    EXPECT_EQ((*state_.findPrinter("model-vx2"))["displayName"], "Vandrel X2");
    EXPECT_EQ(state_.findPrinter("nope"), nullptr);
}

TEST(ErrorReply, AnswersAnyRequestWithTheGivenError) {
    // The method named here exists in the service, yet the reply is the given error: only the id
    // is taken from the request.
    const auto text = sim::errorReply(R"({"jsonrpc":"2.0","id":9,"method":"printers.list"})", -32000,
                                      "Failed", Json::Value(1));
    ASSERT_TRUE(text.has_value());
    const Json::Value r = parse(*text);
    EXPECT_EQ(r["id"], 9);
    EXPECT_EQ(r["error"]["code"], -32000);
    EXPECT_EQ(r["error"]["data"], 1);
    EXPECT_FALSE(sim::errorReply(R"({"jsonrpc":"2.0","method":"x"})", -32000, "F", {}).has_value());
}

TEST(ReadPrinters, KeepsUnknownFieldsAndRefusesBadLists) {
    const Json::Value printers =
        sim::readPrinters(R"([{"key":"a","displayName":"A","canPrint":true,"firmware":{"v":2}}])");
    EXPECT_EQ(printers[0]["firmware"]["v"], 2);
    // Entries are counted from 0, so a repeated key in the second entry is reported for printer 1.
    // The number 1 is not accepted as a boolean. Messages are compared by a part of their text, so
    // words around it may change.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"[", "not valid JSON"},
        {R"({"key":"a"})", "expected a JSON array"},
        {R"([3])", "printer 0 is not an object"},
        {R"([{"displayName":"A","canPrint":true}])", "printer 0 has no string \"key\""},
        {R"([{"key":"a","canPrint":true}])", "no string \"displayName\""},
        {R"([{"key":"a","displayName":"A","canPrint":1}])", "no boolean \"canPrint\""},
        {R"([{"key":"a","displayName":"A","canPrint":true},{"key":"a","displayName":"B","canPrint":true}])",
         "printer 1 repeats the key \"a\""},
    };
    for (const auto& c : cases) {
        try {
            sim::readPrinters(c.text);
            // Reached only when the bad list was accepted. It records the failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(SamplePrinters, AreThreeConnectedAndTwoArchetypes) {
    // The samples are written out and read back, so they have to pass the same checks as a list
    // given from outside.
    const Json::Value printers = sim::readPrinters(sim::writeCompact(sim::samplePrinters()));
    int connected = 0;
    for (const Json::Value& p : printers) connected += p["canPrint"].asBool();
    EXPECT_EQ(printers.size(), 5u);
    EXPECT_EQ(connected, 3);
}

}  // namespace
