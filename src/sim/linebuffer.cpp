#include "sim/linebuffer.h"

#include <cstring>

namespace sim {

void LineBuffer::append(const char* data, std::size_t size) {
    // Drop the lines already taken. What moves to the front is what follows the last line
    // taken: as a rule the start of one line, moved once.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        scanned_ -= start_;
        start_ = 0;
    }
    buffer_.append(data, size);
}

LineBuffer::Next LineBuffer::next(std::string_view& line) {
    const void* found = std::memchr(buffer_.data() + scanned_, '\n', buffer_.size() - scanned_);
    if (found == nullptr) {
        scanned_ = buffer_.size();
        return pending() > maxLine_ ? Next::TooLong : Next::NeedMore;
    }
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
    if (end - start_ > maxLine_) return Next::TooLong;
    line = std::string_view(buffer_.data() + start_, end - start_);
    start_ = scanned_ = end + 1;
    return Next::Line;
}

}  // namespace sim
