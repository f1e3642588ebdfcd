// The concrete kinds of service address, for the connection code and the stand-in service.
#pragma once

#include <tessarix/client.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tessarix {

class UnixAddress : public Address {
public:
    // Who may answer at an address. An address that the user gave may lead to any service (a
    // system-wide one, say); at the default address only a service of this user or of root is
    // trusted, since another local user could listen there first.
    enum class Trust { AnyService, SameUserOnly };

    // privateDirectory: the directory that holds the socket and that must belong to this user
    // alone, or "" when no such check is made.
    explicit UnixAddress(std::string path, Trust trust = Trust::AnyService,
                         std::string privateDirectory = std::string());
    std::string text() const override;
    const std::string& path() const { return path_; }
    Trust trust() const { return trust_; }
    const std::string& privateDirectory() const { return privateDirectory_; }

private:
    std::string path_;
    Trust trust_;
    std::string privateDirectory_;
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

// The same address again, with the trust that it was made with.
std::unique_ptr<Address> copy(const Address& address);

// Why directory cannot be trusted as this user's private directory (it must be a real directory,
// not a link, owned by this user, with no permission for anyone else), to follow "the directory
// <path> ", or "" when it can. A directory that does not exist yields "".
std::string privateDirectoryProblem(const std::string& directory);

// Before a service listens at address: creates its private directory (mode 0700) when it has one
// and it is missing, then checks it. Throws std::runtime_error naming the directory and the
// problem. Does nothing for other addresses.
void prepareToListen(const Address& address);

}  // namespace address
}  // namespace tessarix
