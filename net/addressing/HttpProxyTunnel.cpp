/*
 * Builds TCP endpoints from host names with a bounded look-up and runs an HTTP CONNECT exchange on
 * a caller's socket. Start records the socket, target, proxy and handler, then connects either to
 * the proxy or, for proxy type None, straight to the target. Through a proxy the chain is:
 * connect, write the request, then read in pieces into a ProxyReplyParser until the reply is
 * invalid or complete, or the socket fails. Each step passes any error to the handler and stops.
 * Each pending operation holds a shared_ptr to the tunnel, so the tunnel lives until its last
 * callback has run.
 */
#include "net/addressing/HttpProxyTunnel.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <cstdlib>

#include "base/Exception.h"
#include "core/logging/HttpHeaderValues.h"
#include "core/util/Uri.h"
#include "net/addressing/ProxyReplyParser.h"
#include "net/addressing/ResolveHost.h"

using boost::asio::ip::tcp;

tcp::endpoint MakeTcpEndpoint(const std::string& host, int32_t port) {
    // Checked before any look-up; the look-up itself may also throw, after up to 30 seconds.
    if (host.empty() || port == 0) throw Exception("location does not specified", 105);
    const std::string text = ResolveHostWithTimeout(Fraction(30, 1), host);
    // Throws the parser's system error for a text that is no address.
    const boost::asio::ip::address address = boost::asio::ip::make_address(text);
    return tcp::endpoint(address, static_cast<unsigned short>(port));
}

tcp::endpoint MakeTcpEndpointFromTarget(const std::string& target) {
    const Uri uri = Uri::Parse(target);
    // A missing or non-numeric port gives atol's 0, which MakeTcpEndpoint rejects with code 105.
    return MakeTcpEndpoint(uri.Host, static_cast<int32_t>(std::atol(uri.Port.c_str())));
}

std::string HttpProxyTunnel::BuildRequest(const std::string& target, const ProxySettings& proxy) {
    // For target "host:443" without credentials the request is "CONNECT host:443 HTTP/1.1\r\nHost:
    // host:443\r\n\r\n".
    std::string request = "CONNECT " + target + " HTTP/1.1\r\n";
    request += "Host: " + target + "\r\n";
    if (!proxy.m_userName.empty() && !proxy.m_password.empty()) {
        request +=
            "Proxy-Authorization: " + MakeBasicAuthorization(proxy.m_userName, proxy.m_password) +
            "\r\n";
    }
    request += "\r\n";
    return request;
}

void HttpProxyTunnel::Start(tcp::socket& socket, const std::string& target,
                            const ProxySettings& proxy, Handler handler) {
    m_socket = &socket;
    m_target = target;
    m_proxy = proxy;
    m_handler = std::move(handler);
    if (proxy.m_type != ProxyType::None) {
        const tcp::endpoint endpoint = MakeTcpEndpoint(proxy.m_address, proxy.m_port);
        auto self = shared_from_this();
        m_socket->async_connect(endpoint, [self](const boost::system::error_code& error) {
            self->OnProxyConnected(error);
        });
        return;
    }
    const tcp::endpoint endpoint = MakeTcpEndpointFromTarget(target);
    // The handler itself is the completion here, so success means only that the TCP connect
    // succeeded, and no request is sent.
    m_socket->async_connect(endpoint, m_handler);
}

void HttpProxyTunnel::OnProxyConnected(const boost::system::error_code& error) {
    if (error) {
        m_handler(error);
        return;
    }
    // The request is kept in a member because async_write reads from this buffer until it
    // completes.
    m_request = BuildRequest(m_target, m_proxy);
    auto self = shared_from_this();
    boost::asio::async_write(*m_socket, boost::asio::buffer(m_request),
                             [self](const boost::system::error_code& written, size_t) {
                                 self->OnRequestWritten(written);
                             });
}

void HttpProxyTunnel::OnRequestWritten(const boost::system::error_code& error) {
    if (error) {
        m_handler(error);
        return;
    }
    m_parser = std::make_shared<ProxyReplyParser>();
    ReadMore();
}

void HttpProxyTunnel::ReadMore() {
    auto self = shared_from_this();
    m_socket->async_read_some(boost::asio::buffer(m_buffer),
                              [self](const boost::system::error_code& error, size_t count) {
                                  self->OnReplyRead(error, count);
                              });
}

void HttpProxyTunnel::OnReplyRead(const boost::system::error_code& error, size_t count) {
    if (error) {
        m_handler(error);
        return;
    }
    for (size_t i = 0; i < count; ++i) m_parser->Consume(m_buffer[i]);
    if (!m_parser->IsValid()) {
        // A reply the parser cannot read is reported as permission_denied. This includes any byte
        // that arrives after the reply's end in the same read.
        m_handler(boost::system::errc::make_error_code(boost::system::errc::permission_denied));
        return;
    }
    if (m_parser->IsComplete()) {
        // A refusal (407, 403, 502 ...) is no tunnel, even when well formed.
        m_handler(m_parser->IsSuccess() ? boost::system::error_code()
                                        : boost::system::errc::make_error_code(
                                              boost::system::errc::connection_refused));
        return;
    }
    ReadMore();
}
