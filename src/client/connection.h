// The blocking way of driving a Link (link.h), for the launcher: every wait is bounded by the
// Link's waits and no event loop is needed. One connection carries one request at a time.
#pragma once

#include "client/link.h"

#include <tessarix/client.h>

#include <string>

namespace tessarix {

class Connection {
public:
    // Connects within the connect wait; throws std::runtime_error naming the address and the cause.
    Connection(const Address& address, timeouts::Waits waits);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Whether the service is still there, as far as can be told without waiting: notices a
    // connection that the service has closed since the last request.
    bool isOpen() { return link_.isOpen(); }

    // Sends one request and returns its reply line, all within the request wait. Throws
    // std::runtime_error naming the address, the method and the cause.
    ReplyLine exchange(const std::string& method, const Json::Value& params);

    const std::string& addressText() const { return link_.addressText(); }

private:
    Link link_;
};

}  // namespace tessarix
