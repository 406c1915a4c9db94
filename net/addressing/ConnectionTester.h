#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <memory>
#include <string>

#include "core/config/ProxySettings.h"
#include "core/util/Uri.h"

class HttpProxyTunnel;

// The speedometer as the testers see it.
class IConnectionTestListener {
public:
    virtual void OnHostReached(const NetworkAddress& host) = 0;
    virtual void OnHostFailed(const NetworkAddress& host, const boost::system::error_code& error,
                              const std::string& stage) = 0;
    virtual ~IConnectionTestListener() = default;
};

// One host's attempt: look-up, connect (through the proxy when one is
// configured), and for TLS a handshake.
class ConnectionTester {
public:
    ConnectionTester(NetworkAddress host, IConnectionTestListener& listener,
                     boost::asio::io_context& loop, const ProxySettings* proxy);
    virtual ~ConnectionTester();

    // May throw: the proxy's look-up or a missing proxy address.
    void Start();
    // Ends the attempt: its pending operations complete as aborted.
    virtual void Cancel();

protected:
    virtual void Connect(const boost::asio::ip::tcp::endpoint& endpoint) = 0;
    virtual void ConnectThroughProxy() = 0;
    // Runs the tunnel to the host over the given socket.
    void StartTunnel(boost::asio::ip::tcp::socket& socket,
                     std::function<void(const boost::system::error_code&)> then);
    void Finish(const boost::system::error_code& error);
    boost::asio::ip::tcp::socket& LowestSocket();
    virtual boost::asio::ip::tcp::socket& Socket() = 0;

    NetworkAddress m_host;
    IConnectionTestListener& m_listener;
    boost::asio::io_context& m_loop;
    boost::asio::ip::tcp::resolver m_resolver;
    std::shared_ptr<HttpProxyTunnel> m_tunnel;
    const ProxySettings* m_proxy;
};

class PlainConnectionTester : public ConnectionTester {
public:
    PlainConnectionTester(NetworkAddress host, IConnectionTestListener& listener,
                          boost::asio::io_context& loop, const ProxySettings* proxy);

protected:
    void Connect(const boost::asio::ip::tcp::endpoint& endpoint) override;
    void ConnectThroughProxy() override;
    boost::asio::ip::tcp::socket& Socket() override { return m_socket; }

private:
    boost::asio::ip::tcp::socket m_socket;
};

class SslConnectionTester : public ConnectionTester {
public:
    SslConnectionTester(NetworkAddress host, IConnectionTestListener& listener,
                        boost::asio::io_context& loop, const ProxySettings* proxy);

protected:
    void Connect(const boost::asio::ip::tcp::endpoint& endpoint) override;
    void ConnectThroughProxy() override;
    boost::asio::ip::tcp::socket& Socket() override { return m_stream.next_layer(); }

private:
    void Handshake(const boost::system::error_code& error);

    boost::asio::ssl::context m_context;
    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> m_stream;
};
