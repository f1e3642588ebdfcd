// Splits what a connection receives into request lines. Each byte is looked at once however the
// bytes arrive: searching the whole buffer for '\n' on every read made a long line cost time in
// the square of its length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

class LineBuffer {
public:
    enum class Next { Line, NeedMore, TooLong };

    explicit LineBuffer(std::size_t maxLine) : maxLine_(maxLine) {}

    void append(const char* data, std::size_t size);
    // The next complete line, without its '\n', valid until the next append. TooLong when the
    // line (complete or not) holds more than maxLine bytes; the buffer is of no further use then.
    Next next(std::string_view& line);
    // Bytes held that are not yet taken as lines.
    std::size_t pending() const { return buffer_.size() - start_; }

private:
    std::size_t maxLine_;
    std::string buffer_;
    std::size_t start_ = 0;    // the first byte not yet taken
    std::size_t scanned_ = 0;  // bytes before this hold no '\n' after start_
};

}  // namespace sim
