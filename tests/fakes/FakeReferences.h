#pragma once

#include <stdsoap2.h>

#include <string>

// Replies rewritten as another node may send them: in the SOAP encoding's
// reference style, which a hostile node may send in place of its
// document/literal ones, with attributes added to elements, or with one
// element put in place of another. The fake
// makes its normal reply, keeps it, and sends it rewritten.

// While it lives, what the runtime sends on the connection is kept instead,
// and the connection stays open when the runtime would close it (as it does
// after a fault), for the kept answer to go out rewritten.
class FakeReplyCapture {
public:
    explicit FakeReplyCapture(struct soap* connection);
    ~FakeReplyCapture();
    FakeReplyCapture(const FakeReplyCapture&) = delete;
    FakeReplyCapture& operator=(const FakeReplyCapture&) = delete;

    // The whole reply as it would have gone out: head and body.
    const std::string& Bytes() const { return m_bytes; }

private:
    static int Keep(struct soap* connection, const char* data, size_t length);

    struct soap* m_connection;
    int (*m_send)(struct soap*, const char*, size_t);
    int (*m_close)(struct soap*);
    std::string m_bytes;
};

// The HTTP reply (plain or chunked) with the content of every `element`
// (an unqualified member such as "httpGatewayHost") replaced by a reference
// to one element after the response element in the Body, which holds the
// first one's content; sent with its length and "Connection: close".
std::string FakeReferringReply(const std::string& reply, const std::string& element);

// The HTTP reply (plain or chunked) with `attributes` added to the start
// tag of every `element` (its name as the reply writes it, such as
// "operationResult" or "mansvc:EmptyResponse"); sent with its status line,
// its length and "Connection: close".
std::string FakeAnnotatedReply(const std::string& reply, const std::string& element, const std::string& attributes);

// The HTTP reply (plain or chunked) with its first `element` (its name as
// the reply writes it), from its start tag to its end tag, replaced by
// `replacement`; sent with its status line and its length, and without
// "Connection: close": a service that keeps its connection for the next
// request.
std::string FakeEditedReply(const std::string& reply, const std::string& element, const std::string& replacement);
