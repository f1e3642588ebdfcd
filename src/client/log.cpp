#include <tessarix/log.h>

#include "client/visibletext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace tessarix {

namespace {

class RecordLog;

// Collects the text of one record; the stream's flush (std::endl) hands it to the owner.
class RecordBuffer : public std::streambuf {
public:
    explicit RecordBuffer(RecordLog& owner) : owner_(owner) {}
    std::string text;
    bool pending = false;

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) text.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override;

private:
    RecordLog& owner_;
};

// Accepts everything and keeps nothing, for records below the threshold.
class DiscardBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

const char* severityWord(Log::Severity severity) {
    switch (severity) {
    case Log::Error: return "ERROR";
    case Log::Info: return "INFO";
    case Log::Spam: return "SPAM";
    }
    return "SPAM";
}

std::string formatTime(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    char text[32] = "0000-00-00T00:00:00Z";
    if (::gmtime_r(&t, &utc) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Writes whole buffers to a file descriptor, riding out short writes and signals.
void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // A log that cannot be written must not take the program down.
        done += static_cast<std::size_t>(n);
    }
}

// A log that writes one line per record to a file descriptor.
class RecordLog : public Log {
public:
    RecordLog(int fd, bool owned) : fd_(fd), owned_(owned), buffer_(*this), stream_(&buffer_) {}
    ~RecordLog() override {
        endPendingRecord();
        flushOut();
        if (owned_) ::close(fd_);
    }

    void flushOut() {
        writeAll(fd_, out_);
        out_.clear();
    }

    void endPendingRecord() {
        if (!buffer_.pending) return;
        buffer_.pending = false;
        std::string& text = buffer_.text;
        // The caller's std::endl ends the record; it is not part of the text.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        out_ += header_;
        // One record, one line, and nothing in it that a terminal showing the log would obey.
        out_ += text::visible(text);
        out_ += '\n';
        text.clear();
        if (flush_ == FlushEveryRecord || out_.size() >= kBufferBytes) flushOut();
    }

protected:
    std::ostream& beginRecord(const Metadata& m) override {
        endPendingRecord();
        buffer_.text.clear();
        header_ = formatTime(m.time);
        header_ += ' ';
        header_ += severityWord(m.severity);
        header_ += ' ';
        header_ += m.file != nullptr ? m.file : "?";
        header_ += ':';
        header_ += std::to_string(m.line);
        header_ += ' ';
        header_ += m.function != nullptr ? m.function : "?";
        header_ += ": ";
        buffer_.pending = true;
        stream_.clear();
        return stream_;
    }

    void setFlush(Flush flush) override {
        flush_ = flush;
        if (flush_ == FlushEveryRecord) flushOut();
    }

private:
    static constexpr std::size_t kBufferBytes = 64 * 1024;

    int fd_;
    bool owned_;
    Flush flush_ = FlushEveryRecord;
    std::string header_;
    std::string out_;
    RecordBuffer buffer_;
    std::ostream stream_;
};

int RecordBuffer::sync() {
    if (pending) owner_.endPendingRecord();
    else text.clear();  // Written after its record ended: belongs to no record.
    return 0;
}

struct Global {
    RecordLog standardError{STDERR_FILENO, false};
    Log* log = &standardError;
    Log::Severity threshold = Log::Info;
    DiscardBuffer discardBuffer;
    std::ostream discard{&discardBuffer};
    std::vector<Log*> installed;
};

void flushAtExit();

// Never destroyed: exit-time code of other objects may still write records. What a log keeps
// buffered is written out by an exit handler instead.
Global& global() {
    static Global* g = [] {
        auto* created = new Global;
        std::atexit(flushAtExit);
        return created;
    }();
    return *g;
}

void flushAtExit() {
    if (auto* current = dynamic_cast<RecordLog*>(global().log)) {
        current->endPendingRecord();
        current->flushOut();
    }
}

}  // namespace

Log::Log() = default;
Log::~Log() = default;
void Log::setFlush(Flush) {}

Log::Metadata::Metadata(Severity severity, const char* file, const char* function,
                        std::uint64_t line, std::int64_t time)
    : severity(severity), file(file), function(function), line(line), time(time) {}

void Log::setGlobalLog(Log* log, Flush flush) {
    Global& g = global();
    if (log == nullptr || log == g.log) {
        if (log != nullptr) log->setFlush(flush);
        return;
    }
    if (auto* previous = dynamic_cast<RecordLog*>(g.log)) {
        previous->endPendingRecord();
        previous->flushOut();
    }
    log->setFlush(flush);
    // A log replaced by another stays open: the caller was told it is kept for good.
    g.installed.push_back(log);
    g.log = log;
}

void Log::setGlobalLogThreshold(Severity threshold) { global().threshold = threshold; }

Log::Severity Log::globalLogThreshold() { return global().threshold; }

std::ostream& Log::appendToGlobalLog(const Metadata& metadata) {
    Global& g = global();
    if (metadata.severity > g.threshold) {
        // Still end a pending record: the caller has moved on to a new one.
        if (auto* current = dynamic_cast<RecordLog*>(g.log)) current->endPendingRecord();
        g.discard.clear();
        return g.discard;
    }
    return g.log->beginRecord(metadata);
}

Log* createOnDiskLog(const std::string& path) {
    // Only a regular file is a log. What the name stands for is found out before anything is
    // opened for writing: opening a FIFO for writing waits for a reader, and opening a device may
    // already act on it. The open itself never waits either, and what it opened is checked again.
    const char* const notAFile = "not a regular file";
    // A process of root writing into a user's home must not be led by that user: not through a
    // symbolic link, and not into a file of theirs.
    const bool root = ::geteuid() == 0;
    const char* const aLink = "a symbolic link, not followed by root";
    const char* const othersFile = "owned by another user, not written by root";
    struct stat named {};
    bool exists = ::lstat(path.c_str(), &named) == 0;
    if (!exists && errno != ENOENT) throw std::runtime_error(std::strerror(errno));
    if (exists && S_ISLNK(named.st_mode)) {
        if (root) throw std::runtime_error(aLink);
        // A dangling link is followed to a new file, as a plain name would be.
        exists = ::stat(path.c_str(), &named) == 0;
    }
    // A directory is told as the system tells it (EISDIR), as a failed open would.
    if (exists && S_ISDIR(named.st_mode)) throw std::runtime_error(std::strerror(EISDIR));
    if (exists && !S_ISREG(named.st_mode)) throw std::runtime_error(notAFile);
    if (exists && root && named.st_uid != ::geteuid()) throw std::runtime_error(othersFile);

    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!exists) flags |= O_CREAT;
    // As root the name must stay what was checked: no link now, and a new file only if none came.
    if (root) flags |= O_NOFOLLOW | (exists ? 0 : O_EXCL);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        // A FIFO (put there since) refuses a non-blocking writer without a reader with ENXIO.
        if (errno == ENXIO) throw std::runtime_error(notAFile);
        if (root && errno == ELOOP) throw std::runtime_error(aLink);
        throw std::runtime_error(std::strerror(errno));
    }
    struct stat opened {};
    const char* problem = nullptr;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) problem = notAFile;
    else if (root && opened.st_uid != ::geteuid()) problem = othersFile;
    if (problem != nullptr) {
        ::close(fd);
        throw std::runtime_error(problem);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return new RecordLog(fd, true);
}

}  // namespace tessarix
