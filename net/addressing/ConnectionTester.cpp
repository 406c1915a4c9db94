/*
 * Tests whether one host can be reached. Start either looks the host up and connects to its first
 * address, or, when a proxy address is set, hands the socket to an HttpProxyTunnel that reaches
 * the host through the proxy. PlainConnectionTester stops after the TCP connect, while
 * SslConnectionTester goes on to a TLS handshake over the same socket. A failed look-up is
 * reported to the listener directly, and every later step ends in Finish. Cancel closes the socket
 * under whichever step is pending, so that step completes with an aborted error and is reported as
 * a failure.
 */
#include "net/addressing/ConnectionTester.h"

#include <functional>

#include "net/addressing/HttpProxyTunnel.h"

using boost::asio::ip::tcp;

ConnectionTester::ConnectionTester(NetworkAddress host, IConnectionTestListener& listener,
                                   boost::asio::io_context& loop, const ProxySettings* proxy)
    : m_host(std::move(host)),
      m_listener(listener),
      m_loop(loop),
      m_resolver(loop),
      m_proxy(proxy) {}

ConnectionTester::~ConnectionTester() = default;

void ConnectionTester::Start() {
    // A non-empty proxy address alone picks the tunnel. The tunnel then checks the proxy type
    // itself, and with type None it connects straight to the host after a blocking look-up of its
    // own.
    if (!m_proxy->m_address.empty()) {
        ConnectThroughProxy();
        return;
    }
    m_resolver.async_resolve(
        m_host.Host, m_host.Port, tcp::resolver::address_configured,
        [this](const boost::system::error_code& error, const tcp::resolver::results_type& results) {
            // An empty result without an error is reported as host_not_found, so the listener
            // always gets a non-zero code.
            if (error || results.empty()) {
                m_listener.OnHostFailed(m_host, error ? error : boost::asio::error::host_not_found,
                                        "Failed to resolve address to host");
                return;
            }
            // Only the first resolved address is tried, and a failure there is not retried on the
            // others.
            Connect(results.begin()->endpoint());
        });
}

void ConnectionTester::Cancel() {
    // A look-up still under way is abandoned too: its late answer would
    // only start an attempt nobody waits for.
    m_resolver.cancel();
    // Socket() is the TCP socket under any TLS layer, which is also the socket the tunnel runs on.
    // Closing it aborts the connect, the tunnel's reads and writes, and the handshake alike.
    // Errors are ignored because the socket may be unconnected or already closed.
    tcp::socket& socket = Socket();
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.cancel(ignored);
    socket.close(ignored);
}

void ConnectionTester::StartTunnel(tcp::socket& socket,
                                   std::function<void(const boost::system::error_code&)> then) {
    m_tunnel = std::make_shared<HttpProxyTunnel>();
    m_tunnel->Start(socket, m_host.Host + ":" + m_host.Port, *m_proxy, std::move(then));
}

void ConnectionTester::Finish(const boost::system::error_code& error) {
    if (error) {
        m_listener.OnHostFailed(m_host, error, "Failed to connect to host");
    } else {
        m_listener.OnHostReached(m_host);
    }
}

PlainConnectionTester::PlainConnectionTester(NetworkAddress host, IConnectionTestListener& listener,
                                             boost::asio::io_context& loop,
                                             const ProxySettings* proxy)
    : ConnectionTester(std::move(host), listener, loop, proxy), m_socket(loop) {}

void PlainConnectionTester::Connect(const tcp::endpoint& endpoint) {
    m_socket.async_connect(endpoint,
                           [this](const boost::system::error_code& error) { Finish(error); });
}

void PlainConnectionTester::ConnectThroughProxy() {
    StartTunnel(m_socket, [this](const boost::system::error_code& error) { Finish(error); });
}

SslConnectionTester::SslConnectionTester(NetworkAddress host, IConnectionTestListener& listener,
                                         boost::asio::io_context& loop, const ProxySettings* proxy)
    : ConnectionTester(std::move(host), listener, loop, proxy),
      m_context(boost::asio::ssl::context::tls_client),
      m_stream(loop, m_context) {}

void SslConnectionTester::Connect(const tcp::endpoint& endpoint) {
    m_stream.next_layer().async_connect(
        endpoint, [this](const boost::system::error_code& error) { Handshake(error); });
}

void SslConnectionTester::ConnectThroughProxy() {
    StartTunnel(m_stream.next_layer(),
                [this](const boost::system::error_code& error) { Handshake(error); });
}

void SslConnectionTester::Handshake(const boost::system::error_code& error) {
    if (error) {
        Finish(error);
        return;
    }
    // This test only times the handshake and sends no data, so it does not
    // check the peer's certificate; real transfers verify it in full.
    m_context.set_verify_mode(boost::asio::ssl::verify_none);
    // Sends the host name in the handshake, which a server with several names uses to choose its
    // certificate.
    SSL_set_tlsext_host_name(m_stream.native_handle(), m_host.Host.c_str());
    m_stream.async_handshake(boost::asio::ssl::stream_base::client,
                             [this](const boost::system::error_code& result) { Finish(result); });
}
