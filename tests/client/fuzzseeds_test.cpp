// The seeds and the dictionary of the reply fuzz target: they must lead it past the JSON syntax,
// into the envelope and the printer list, and each seed must pass the target itself.
#include "client/rpc.h"

#include <tessarix/jsonrpcexception.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Declared by hand under the name and C linkage that libFuzzer uses, so the test can call the fuzz
// target as an ordinary function.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// FUZZ_SOURCE_DIR has to be a string literal, because QStringLiteral takes nothing else.
const QString fuzzDirectory = QStringLiteral(FUZZ_SOURCE_DIR);

// Sorted by file name, so the order is the same in each run. A missing directory gives an empty
// list and an unreadable file is left out; the test's minimum counts are there to notice that.
std::vector<std::string> seeds() {
    std::vector<std::string> texts;
    const QDir directory(fuzzDirectory + "/seeds/client_reply");
    for (const QString& name : directory.entryList(QDir::Files, QDir::Name)) {
        QFile file(directory.filePath(name));
        if (file.open(QIODevice::ReadOnly)) texts.push_back(file.readAll().toStdString());
    }
    return texts;
}

// How far into a reply the strict decoder got before it said no (or did not).
enum class Reached { Syntax, Envelope, List, Accepted, ServiceError };

// Tells the stages apart by the kind of exception and, for a ProtocolError, by the words of its
// message, so rewording the decoder's messages can move a seed to another stage. The last
// argument, 1, is the same for both decoders here.
Reached reached(const std::string& seed) {
    try {
        tessarix::rpc::decodePrinterListWithJsonCpp(seed.data(), seed.size(), 1);
        return Reached::Accepted;
    } catch (const JsonRpcException&) {
        return Reached::ServiceError;
    } catch (const tessarix::rpc::ProtocolError& e) {
        const std::string what = e.what();
        // rfind with position 0 tests for a prefix. These words are looked for before "printer",
        // so a message with both counts as Syntax. What matches neither group is taken as an
        // Envelope problem.
        if (what.rfind("the reply is not JSON", 0) == 0 || what.find("UTF-8") != std::string::npos ||
            what.find("surrogate") != std::string::npos || what.find("nested") != std::string::npos)
            return Reached::Syntax;
        if (what.find("printer") != std::string::npos) return Reached::List;
        return Reached::Envelope;
    }
}

TEST(ReplyFuzzSeeds, PassTheTargetAndReachEveryPartOfAReply) {
    const std::vector<std::string> all = seeds();
    ASSERT_GE(all.size(), 10u) << "no seeds in " << fuzzDirectory.toStdString();
    // A multiset, because the number of seeds for each stage is checked, not just that one exists.
    std::multiset<Reached> outcomes;
    std::size_t longestList = 0;
    for (const std::string& seed : all) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()), 0);
        const Reached r = reached(seed);
        outcomes.insert(r);
        // The other decoder is asked only about seeds that the strict one accepted, so it is not
        // expected to throw here.
        if (r == Reached::Accepted)
            longestList = std::max(longestList,
                                   tessarix::rpc::decodePrinterList(seed.data(), seed.size(), 1).size());
    }
    // The minimums for the five stages add up to 12, so the test needs at least that many seeds,
    // more than the 10 asked for above.
    EXPECT_GE(outcomes.count(Reached::Accepted), 2u);
    EXPECT_GE(longestList, 2u);
    EXPECT_GE(outcomes.count(Reached::ServiceError), 2u);
    EXPECT_GE(outcomes.count(Reached::Envelope), 5u);
    EXPECT_GE(outcomes.count(Reached::List), 2u);
    EXPECT_GE(outcomes.count(Reached::Syntax), 1u);
}

TEST(ReplyFuzzDictionary, IsReadableByLibFuzzerAndNamesTheEnvelope) {
    QFile file(fuzzDirectory + "/client_reply.dict");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // An entry is an optional name with =, then a quoted text in which a backslash may only start
    // \\, \" or \x with two hex digits. Group 2 is the text between the outer quotes, still
    // escaped.
    static const QRegularExpression entry(QStringLiteral(R"re(^([A-Za-z0-9_]+=)?"((?:[^"\\]|\\\\|\\"|\\x[0-9a-fA-F]{2})*)"$)re"));
    std::set<std::string> words;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QRegularExpressionMatch match = entry.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        std::string word = match.captured(2).toStdString();
        // Only \" is undone, which is enough for the words looked up below. For \"id\" the first
        // match is at 0 and the next at 3, which leaves "id" with plain quotes. The step after
        // each replacement moves past the quote just written.
        for (std::size_t at = 0; (at = word.find("\\\"", at)) != std::string::npos; ++at)
            word.replace(at, 2, "\"");
        words.insert(word);
    }
    // The words include their JSON quotes, so an entry with the bare text id would not count.
    for (const char* needed : {"\"jsonrpc\"", "\"2.0\"", "\"id\"", "\"result\"", "\"error\"",
                               "\"code\"", "\"message\"", "\"key\"", "\"displayName\"", "\"canPrint\""})
        EXPECT_EQ(words.count(needed), 1u) << needed;
}

}  // namespace
