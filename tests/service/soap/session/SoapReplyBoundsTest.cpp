// Replies a hostile or broken node may send once its envelope is valid: a
// body that runs on past the size cap (plainly, chunked or as a gzip bomb),
// one whose objects would take more memory than their bound once read,
// and a reply shorter than its length that would leave its rest on a kept
// connection. Each over its bound fails after one request; nothing of a
// broken reply reaches the next call.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <iterator>
#include <string>
#include <typeinfo>

#include "core/config/ManagementStallLimit.h"
#include "core/util/RetryableActionException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "tests/service/soap/session/ScriptedHttpPeer.h"
#include "tests/support/ChunkedBody.h"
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
    return Head("Transfer-Encoding: chunked\r\n") + ChunkedBody(body, 65536);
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

std::string Repeated(const std::string& unit, size_t bytes) {
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes) text += unit;
    return text;
}

std::string StatisticsReply(const std::string& inside) {
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:mansvc-16-7-1=\"urn:zorv-com:cloud:mansvc:16.7.1\"><SOAP-ENV:Body>"
           "<mansvc-16-7-1:EnumerateAccountStatisticsResponse>" +
           inside + "</mansvc-16-7-1:EnumerateAccountStatisticsResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string StoragesReply(const std::string& rows) {
    return Envelope("12-3-2-0-2-a-b-c-d-e", "<mansvc:EnumerateStoragesResponse><storages>" + rows +
                                                "</storages></mansvc:EnumerateStoragesResponse>");
}

std::string StorageRow(const std::string& name) {
    return "<storageInfo><id>1</id><name>" + name +
           "</name><partnerId>12</partnerId><locationId>1</locationId>"
           "</storageInfo>";
}

size_t CountStatistics(ISoapManagementServiceSession& session) {
    AccountStatisticsQuery query;
    query.PartnerId = 12;
    Settings totals;
    auto rows = session.EnumerateAccountStatistics(query, totals);
    AccountStatisticsInfo row;
    size_t count = 0;
    while (rows->Next(row)) ++count;
    return count + static_cast<size_t>(std::distance(totals.begin(), totals.end()));
}

size_t CountStorages(ISoapManagementServiceSession& session) {
    auto storages = session.EnumerateStorages(12);
    StorageInfo item;
    size_t count = 0;
    while (storages->Next(item)) ++count;
    return count;
}

// Replies of 8 MiB, under a cap of 64 MiB, whose objects would take more
// than a bound of 4 MiB once read: each fails naming that bound after one
// request, as a reply past the cap does, and the session's next call reads
// its own reply on a new connection. A reply whose objects stay within it
// is read whole.
TEST(SoapReplyBoundsTest, AReplyWhoseObjectsGoPastTheirBoundFailsAfterOneRequest) {
    constexpr size_t kReplyBytes = 8 * 1024 * 1024;
    const std::string pair = "<pair><first>a</first><second/></pair>";
    struct Case {
        const char* name;
        std::string reply;
        std::function<size_t(ISoapManagementServiceSession&)> call;
        size_t read;  // what an honest reply gives; 0 for a refused one
    };
    const Case cases[] = {
        {"statistics pairs in one list",
         StatisticsReply("<totalStatistics><totalStatisticsInfoItem>" +
                         Repeated("<pair><first>a</first><second>1</second></pair>", kReplyBytes) +
                         "</totalStatisticsInfoItem></totalStatistics>"),
         CountStatistics, 0},
        {"rows of eight short pairs",
         StatisticsReply("<accountStatistics>" +
                         Repeated("<accountStatisticsInfo><accountStatisticsInfoItem>" +
                                      Repeated(pair, 8 * pair.size()) +
                                      "</accountStatisticsInfoItem></accountStatisticsInfo>",
                                  kReplyBytes) +
                         "</accountStatistics><totalStatistics><totalStatisticsInfoItem/></totalStatistics>"),
         CountStatistics, 0},
        {"rows of numbers",
         StatisticsReply("<accountStatistics>" +
                         Repeated("<accountStatisticsInfo><accountId>1</accountId><partnerId>2</partnerId>"
                                  "<accountStatisticsInfoItem/></accountStatisticsInfo>",
                                  kReplyBytes) +
                         "</accountStatistics><totalStatistics><totalStatisticsInfoItem/></totalStatistics>"),
         CountStatistics, 0},
        {"rows with long names", StoragesReply(Repeated(StorageRow(std::string(4000, 'n')), kReplyBytes)),
         CountStorages, 0},
        {"a fault's text",
         Envelope("12-3-2-0-2-a-b-c-d-e",
                  "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" +
                      std::string(3 * 1024 * 1024, 'A') + "</faultstring></SOAP-ENV:Fault>"),
         CountStorages, 0},
        {"an honest listing",
         StoragesReply(Repeated(StorageRow("storage"), 1000 * StorageRow("storage").size())), CountStorages,
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int requests = 0;
        ScriptedHttpPeer peer([&](int, const std::string&) {
            return ScriptedHttpPeer::Answer{
                Plain(++requests == 1 ? c.reply : StoragesReply(StorageRow("next")))};
        });
        SoapManagementServiceSession session(
            SoapManagementServiceSession::WithVisa{}, peer.Url(), "12-3-2-0-1-a-b-c-d-e", "Quindle", [] {}, 0,
            BrandingIdentityPair(), SessionOptions(), 5);
        SoapCallTimeouts timeouts{30, 60, 60};
        timeouts.maxReplyBytes = 64 * 1024 * 1024;
        timeouts.maxReplyObjectBytes = 4 * 1024 * 1024;
        session.SetCallTimeouts(timeouts);
        try {
            EXPECT_EQ(c.call(session), c.read);
            EXPECT_NE(c.read, 0u) << "read whole";
        } catch (const NoConnectionException& failure) {
            ADD_FAILURE() << "a lost connection, which is asked again: " << failure.what();
        } catch (const Exception& failure) {
            // Not the text a reply ran on with, which may be megabytes.
            const std::string text = std::string(failure.what()).substr(0, 200);
            EXPECT_EQ(c.read, 0u) << text;
            EXPECT_EQ(
                text,
                "The service's reply would take more than 4194304 bytes of memory once decoded, this program's "
                "own limit on a reply's decoded size; the call was given up");
        }
        EXPECT_EQ(peer.Requests(), 1);
        EXPECT_EQ(CountStorages(session), 1u);
        EXPECT_EQ(peer.Requests(), 2);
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
