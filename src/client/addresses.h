// The concrete kinds of service address, for the connection code and the stand-in service.
#pragma once

#include <tessarix/client.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tessarix {

class UnixAddress : public Address {
public:
    explicit UnixAddress(std::string path);
    std::string text() const override;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class TcpAddress : public Address {
public:
    TcpAddress(std::string host, std::uint16_t port);
    std::string text() const override;
    // The host as given, without the brackets of an IPv6 address.
    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }

private:
    std::string host_;
    std::uint16_t port_;
};

namespace address {

// The longest socket path, in bytes, that a UNIX-domain socket address can hold.
std::size_t maxSocketPathBytes();

// As Address::parse; with allowAnyPort a TCP port of 0 is accepted too (a listener then lets the
// system choose one).
std::unique_ptr<Address> parse(const std::string& text, bool allowAnyPort);

}  // namespace address
}  // namespace tessarix
