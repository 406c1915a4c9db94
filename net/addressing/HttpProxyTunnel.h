#pragma once

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <memory>
#include <string>

#include "core/config/ProxySettings.h"

class ProxyReplyParser;

// An endpoint of the host (looked up with a 30-second time-out) and port;
// Exception 105 "location does not specified" for an empty host or port 0.
boost::asio::ip::tcp::endpoint MakeTcpEndpoint(const std::string& host, int32_t port);
// The same for "host:port".
boost::asio::ip::tcp::endpoint MakeTcpEndpointFromTarget(const std::string& target);

// Connects the caller's socket to a target through an HTTP proxy with
// CONNECT, or straight to it when the proxy type is None. The handler is
// called once, from the socket's event loop: with success only when the
// proxy answered with a complete 2xx reply. Owned by the connection
// attempt, which keeps it alive until the handler has run.
class HttpProxyTunnel : public std::enable_shared_from_this<HttpProxyTunnel> {
public:
    using Handler = std::function<void(const boost::system::error_code&)>;

    // May throw at once (look-up of the proxy or the target, a missing address).
    void Start(boost::asio::ip::tcp::socket& socket, const std::string& target,
               const ProxySettings& proxy, Handler handler);

    // The request text: CONNECT line, Host, Proxy-Authorization when both
    // user name and password are set, and an empty line.
    static std::string BuildRequest(const std::string& target, const ProxySettings& proxy);

private:
    void OnProxyConnected(const boost::system::error_code& error);
    void OnRequestWritten(const boost::system::error_code& error);
    void OnReplyRead(const boost::system::error_code& error, size_t count);
    void ReadMore();

    boost::asio::ip::tcp::socket* m_socket = nullptr;
    Handler m_handler;
    ProxySettings m_proxy;
    std::string m_target;
    std::string m_request;
    std::shared_ptr<ProxyReplyParser> m_parser;
    std::array<char, 8192> m_buffer{};
};
