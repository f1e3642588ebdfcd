// The service client library's log facility.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace tessarix {

class Log {
public:
    enum Severity { Error = 0, Info = 1, Spam = 2 };
    // How an installed log flushes: after every record, or when its buffer fills.
    enum Flush { FlushEveryRecord = 0, FlushWhenFull = 1 };

    struct Metadata {
        Metadata(Severity severity, const char* file, const char* function, std::uint64_t line,
                 std::int64_t time);
        Severity severity;
        const char* file;
        const char* function;
        std::uint64_t line;
        std::int64_t time;
    };

    virtual ~Log();

    // The log is kept for the rest of the process.
    static void setGlobalLog(Log* log, Flush flush);
    static void setGlobalLogThreshold(Severity threshold);
    static Severity globalLogThreshold();
    // Starts one record. The caller writes its text and ends it with std::endl. Below the
    // threshold the stream accepts the text and discards it.
    static std::ostream& appendToGlobalLog(const Metadata& metadata);

protected:
    Log();
    // Starts a record in this log; the record ends at the next flush of the returned stream.
    virtual std::ostream& beginRecord(const Metadata& metadata) = 0;
    virtual void setFlush(Flush flush);
};

// Opens (appends to) the log file at path; throws std::runtime_error with the OS reason.
Log* createOnDiskLog(const std::string& path);

}  // namespace tessarix
