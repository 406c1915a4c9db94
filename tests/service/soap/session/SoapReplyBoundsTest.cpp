// Replies a hostile or broken node may send once its envelope is valid: a
// body that runs on past the size cap (plainly, chunked or as a gzip bomb),
// and a reply shorter than its length that would leave its rest on a kept
// connection. Each over its bound fails after one request; nothing of a
// broken reply reaches the next call.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <typeinfo>

#include "core/config/ManagementStallLimit.h"
#include "core/util/RetryableActionException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "tests/service/soap/session/ScriptedHttpPeer.h"
#include "tests/support/ErrorText.h"
#include "tests/support/FakeClock.h"

namespace {

const char kEnvelopeStart[] =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:common=\"urn:zorv-com:cloud:common\" xmlns:mansvc=\"urn:zorv-com:cloud:mansvc\">"
    "<SOAP-ENV:Header><common:visa>";

std::string Envelope(const std::string& visa, const std::string& body) {
    return kEnvelopeStart + visa + "</common:visa></SOAP-ENV:Header><SOAP-ENV:Body>" + body +
           "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string LoginReply(const std::string& visa) {
    return Envelope(visa, "<mansvc:EmptyResponse/>");
}

std::string Head(const std::string& fields) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n" + fields + "\r\n";
}

std::string Plain(const std::string& body) {
    return Head("Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
}

std::string Chunked(const std::string& body) {
    std::string bytes = Head("Transfer-Encoding: chunked\r\n");
    for (size_t at = 0; at < body.size(); at += 65536) {
        const std::string chunk = body.substr(at, 65536);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        bytes += size + chunk + "\r\n";
    }
    return bytes + "0\r\n\r\n";
}

// A log-in reply whose visa is `count` bytes of one letter, gzip-encoded
// as it is made: a bomb of about a thousandth of its size.
std::string GzipBomb(size_t count) {
    z_stream stream{};
    // 16 + 15 window bits: a gzip wrapper.
    deflateInit2(&stream, 9, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY);
    std::string packed;
    const auto feed = [&](const std::string& piece, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        stream.avail_in = static_cast<uInt>(piece.size());
        do {
            char out[65536];
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            packed.append(out, sizeof out - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    const std::string reply = LoginReply("12-3-2-0-");
    const size_t split = reply.find("</common:visa>");
    feed(reply.substr(0, split), Z_NO_FLUSH);
    const std::string letters(1024 * 1024, 'A');
    for (size_t done = 0; done < count; done += letters.size()) feed(letters, Z_NO_FLUSH);
    feed(reply.substr(split), Z_FINISH);
    deflateEnd(&stream);
    return Head("Content-Encoding: gzip\r\nContent-Length: " + std::to_string(packed.size()) + "\r\n") +
           packed;
}

std::unique_ptr<SoapManagementServiceSession> NewSession(const std::string& url, uint64_t retryCount,
                                                         int64_t maxReplyBytes) {
    auto session = std::make_unique<SoapManagementServiceSession>(
        url, "Acme", "admin", "secret", "Quindle", [] {}, 0, BrandingIdentityPair(), SessionOptions(),
        retryCount, false);
    SoapCallTimeouts timeouts{30, 60, 60};
    timeouts.maxReplyBytes = maxReplyBytes;
    session->SetCallTimeouts(timeouts);
    return session;
}

// A log-in reply whose visa runs on past the cap, in each form it may come
// in: the call fails naming the bound after one request, with an error the
// session's reconnects and the cluster's fail-over do not repeat.
TEST(SoapReplyBoundsTest, AReplyOverItsBoundFailsAfterOneRequest) {
    const std::string longVisa = "12-3-2-0-" + std::string(4 * 1024 * 1024, 'A');
    struct Case {
        const char* name;
        std::string reply;
        int64_t maxReplyBytes;
        const char* named;  // what the error names
    };
    const Case cases[] = {
        {"plain", Plain(LoginReply(longVisa)), 1024 * 1024, "larger than the limit of 1048576 bytes"},
        {"chunked", Chunked(LoginReply(longVisa)), 1024 * 1024, "larger than the limit of 1048576 bytes"},
        // Inflates to 96 MiB from about 96 KiB: within the cap, past the
        // inflation bound.
        {"gzip bomb", GzipBomb(96 * 1024 * 1024), 256 * 1024 * 1024, "more than 1000 times"},
    };
    ScopedFakeClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpPeer peer([&](int, const std::string&) { return ScriptedHttpPeer::Answer{c.reply}; });
        auto session = NewSession(peer.Url(), 5, c.maxReplyBytes);
        std::string authId;
        UserInfo user;
        try {
            session->Login("Acme", "admin", "secret", authId, user);
            ADD_FAILURE() << "the log-in passed";
        } catch (const NoConnectionException& failure) {
            ADD_FAILURE() << "a lost connection, which is asked again: " << failure.what();
        } catch (const Exception& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.named), std::string::npos) << failure.what();
        }
        EXPECT_EQ(peer.Requests(), 1);
        EXPECT_FALSE(session->IsConnected());
    }
}

// An honest reply that keeps flowing goes on past a stall: 3 MiB at about
// 1 MiB a second (16 times the long-reply floor) under a stall of 1 s, with
// the receive wait and the low-speed limit far from both.
TEST(SoapReplyBoundsTest, AReplyThatKeepsFlowingGoesOnPastAStall) {
    struct ShortStall {
        ShortStall() { SetManagementStallSecondsForTesting(1); }
        ~ShortStall() { SetManagementStallSecondsForTesting(0); }
    } shortStall;
    const std::string visa = "12-3-2-0-" + std::string(3 * 1024 * 1024, 'A');
    ScriptedHttpPeer peer([&](int, const std::string&) {
        return ScriptedHttpPeer::Answer{Plain(LoginReply(visa)), false, 64 * 1024, std::chrono::milliseconds(62)};
    });
    auto session = NewSession(peer.Url(), 0, 256 * 1024 * 1024);
    session->SetCallTimeouts(SoapCallTimeouts{60, 60, 60, 60, 60});
    std::string authId;
    UserInfo user;
    EXPECT_EQ(session->Login("Acme", "admin", "secret", authId, user), 0);
    EXPECT_EQ(session->GetCurrentVisa(), visa);
}

// A reply that names more bytes than it brings, on a kept connection: the
// envelope parses, but the rest of its length would be read as the next
// reply's start. The connection is closed instead; the next call makes its
// own, and the held one brings no second request. A reply read to its
// length keeps its connection for the call after it.
TEST(SoapReplyBoundsTest, AReplyShorterThanItsLengthIsNotFollowedOnItsConnection) {
    const std::string login = LoginReply("12-3-2-0-1-a-b-c-d-e");
    ScriptedHttpPeer peer([&](int connection, const std::string& request) {
        if (request.find("EnumerateStorages") != std::string::npos) {
            return ScriptedHttpPeer::Answer{Plain(Envelope(
                "12-3-2-0-2-a-b-c-d-e",
                "<mansvc:EnumerateStoragesResponse><storages/></mansvc:EnumerateStoragesResponse>"))};
        }
        if (connection == 0) {
            // 100 bytes more announced than sent; the connection is held.
            return ScriptedHttpPeer::Answer{
                Head("Content-Length: " + std::to_string(login.size() + 100) + "\r\n") + login, true};
        }
        return ScriptedHttpPeer::Answer{Plain(login)};
    });
    auto session = NewSession(peer.Url(), 0, 256 * 1024 * 1024);
    // A short receive limit: without the fix the next call waits it out on
    // the held connection and fails; with it, it never plays a part.
    session->SetCallTimeouts(SoapCallTimeouts{30, 30, 10});
    std::string authId;
    UserInfo user;
    ASSERT_EQ(session->Login("Acme", "admin", "secret", authId, user), 0);
    for (int call = 0; call < 2; ++call) {
        const auto storages = session->EnumerateStorages(12);
        StorageInfo item;
        EXPECT_FALSE(storages->Next(item));
    }
    EXPECT_EQ(peer.RequestsByConnection(), (std::vector<int>{1, 2}));
}

}  // namespace
