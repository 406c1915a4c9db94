// Replies in shapes the document/literal services never send: the SOAP
// encoding's references, arrays and type substitution, more than one element
// in the Body, attachments, and markup declarations. Each is refused at the
// first, after one request, naming what it held; none is asked for again,
// and nothing of it reaches the next call.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "core/util/RetryableActionException.h"
#include "service/soap/SoapErrors.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "tests/service/soap/session/ScriptedHttpPeer.h"
#include "tests/support/ChunkedBody.h"
#include "tests/support/FakeClock.h"

namespace {

// The visa every well-formed reply carries; the passing tests compare GetCurrentVisa() with it to
// show the visa was read out of the reply.
const char kVisa[] = "12-3-2-0-1-a-b-c-d-e";

// The default envelope declarations: the SOAP 1.1 envelope and encoding prefixes, xsi, xsd and the
// two service prefixes. That makes six, the count the bound test below adds to. Declaring SOAP-ENC
// alone is not refused: the passing replies carry it too.
const char kNamespaces[] =
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:common=\"urn:zorv-com:cloud:common\" xmlns:mansvc=\"urn:zorv-com:cloud:mansvc\"";

// A log-in reply: the visa element as given, then the Body's content.
std::string ShapeEnvelope(const std::string& visaElement, const std::string& body,
                          const std::string& envelopeNamespaces = kNamespaces) {
    // The Body's content is pasted in as given, so a case can put several elements, attributes or
    // declarations there without the helper knowing.
    return "<SOAP-ENV:Envelope " + envelopeNamespaces + "><SOAP-ENV:Header>" + visaElement +
           "</SOAP-ENV:Header><SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string PlainVisa() {
    return std::string("<common:visa>") + kVisa + "</common:visa>";
}

// The baseline reply that passes. It is also embedded in the MIME case's first part, so that reply
// differs from a good one only by its attachment.
std::string HonestLogin() {
    return ShapeEnvelope(PlainVisa(), "<mansvc:EmptyResponse/>");
}

// Content-Length is body.size() in bytes, so a body with embedded NULs, such as the 64 zero bytes
// of the DIME case, is framed at its full length.
std::string ShapeReply(const std::string& body, const std::string& contentType = "text/xml; charset=utf-8") {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A session that reads namespaces, or ignores them as the reporting
// session's retry and the management session's option have it do.
std::unique_ptr<SoapManagementServiceSession> ShapeSession(const std::string& url,
                                                           bool ignoreNamespaces = false) {
    // Retries to spare: a refusal must not use them.
    auto session = std::make_unique<SoapManagementServiceSession>(
        url, "Acme", "admin", "secret", "Quindle", [] {}, 0, BrandingIdentityPair(), SessionOptions(), 5,
        ignoreNamespaces);
    session->SetCallTimeouts(SoapCallTimeouts{30, 60, 60});
    return session;
}

// Each case must end the log-in with code 211 and a message naming its shape, after exactly one
// request, and leave the session unconnected. Every case runs twice, with namespaces read and with
// them ignored, so the refusal cannot depend on that option.
TEST(SoapReplyShapeTest, ARefusedShapeFailsAfterOneRequestNamingIt) {
    struct Case {
        const char* name;
        std::string reply;
        // Matched as a substring of what(). Several entries stop before the closing parenthesis,
        // so only the start of the named shape is pinned.
        const char* named;  // what the error names
    };
    // Binds SOAP-ENV to the SOAP 1.2 envelope and 'enc' to the SOAP 1.2 encoding, so 'enc:ref' on
    // the visa is a 1.2 reference.
    const std::string soap12Namespaces =
        "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:enc=\"http://www.w3.org/2003/05/soap-encoding\" "
        "xmlns:common=\"urn:zorv-com:cloud:common\" xmlns:mansvc=\"urn:zorv-com:cloud:mansvc\"";
    // No encoding prefix at the envelope. The cases using it declare 'e' on the element itself, so
    // the check must see declarations made on the element that uses them.
    const std::string soap12Bare =
        "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:common=\"urn:zorv-com:cloud:common\" xmlns:mansvc=\"urn:zorv-com:cloud:mansvc\"";
    // A multipart body with boundary 'part'. Its first part is the honest log-in, which would pass
    // alone; the second is an octet-stream blob, which alone makes the reply refused.
    const std::string mime =
        "--part\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Id: <envelope>\r\n\r\n" + HonestLogin() +
        "\r\n--part\r\nContent-Type: application/octet-stream\r\nContent-Id: "
        "<blob>\r\n\r\nblob\r\n--part--\r\n";
    const Case cases[] = {
        {"a reference and its target",
         ShapeReply(ShapeEnvelope("<common:visa href=\"#v\"/>",
                                  std::string("<mansvc:EmptyResponse/><visa id=\"v\">") + kVisa + "</visa>")),
         "SOAP-encoded reference ('href'='#v' on element 'common:visa')"},
        {"a reference target alone",
         ShapeReply(ShapeEnvelope(PlainVisa(), "<mansvc:EmptyResponse id=\"r\"/>")),
         "SOAP-encoded reference ('id'='r'"},
        {"a SOAP 1.2 reference",
         ShapeReply(
             ShapeEnvelope("<common:visa enc:ref=\"v\"/>", "<mansvc:EmptyResponse/>", soap12Namespaces)),
         "SOAP-encoded reference ('enc:ref'='v'"},
        {"a SOAP 1.2 reference whose prefix the element declares",
         ShapeReply(ShapeEnvelope(
             "<common:visa xmlns:e=\"http://www.w3.org/2003/05/soap-encoding\" e:ref=\"v\"/>",
             "<mansvc:EmptyResponse/><visa e:id=\"v\" xmlns:e=\"http://www.w3.org/2003/05/soap-encoding\">" +
                 std::string(kVisa) + "</visa>",
             soap12Bare)),
         "SOAP-encoded reference ('e:ref'='v'"},
        {"a SOAP 1.2 reference target whose prefix the element declares",
         ShapeReply(ShapeEnvelope(
             PlainVisa(),
             "<mansvc:EmptyResponse xmlns:e=\"http://www.w3.org/2003/05/soap-encoding\" e:id=\"r\"/>",
             soap12Bare)),
         "SOAP-encoded reference ('e:id'='r'"},
        {"a second Body",
         ShapeReply("<SOAP-ENV:Envelope " + std::string(kNamespaces) + "><SOAP-ENV:Header>" + PlainVisa() +
                    "</SOAP-ENV:Header><SOAP-ENV:Body><mansvc:EmptyResponse/></SOAP-ENV:Body><SOAP-ENV:Body>"
                    "<mansvc:EmptyResponse/></SOAP-ENV:Body></SOAP-ENV:Envelope>"),
         "more than one Body"},
        {"an encoded array",
         ShapeReply(
             ShapeEnvelope(PlainVisa(), "<mansvc:EmptyResponse SOAP-ENC:arrayType=\"xsd:string[2]\"/>")),
         "SOAP-encoded array ('SOAP-ENC:arrayType'"},
        {"a partial array",
         ShapeReply(ShapeEnvelope(PlainVisa(), "<mansvc:EmptyResponse SOAP-ENC:offset=\"[5]\"/>")),
         "SOAP-encoded array ('SOAP-ENC:offset'='[5]'"},
        {"a sparse array's item",
         ShapeReply(
             ShapeEnvelope("<common:visa SOAP-ENC:position=\"[3]\">" + std::string(kVisa) + "</common:visa>",
                           "<mansvc:EmptyResponse/>")),
         "SOAP-encoded array ('SOAP-ENC:position'='[3]'"},
        {"another encoding attribute",
         ShapeReply(ShapeEnvelope(PlainVisa(), "<mansvc:EmptyResponse SOAP-ENC:root=\"1\"/>")),
         "SOAP-encoding attribute ('SOAP-ENC:root'"},
        {"a type substituted",
         ShapeReply(ShapeEnvelope(PlainVisa(), "<mansvc:EmptyResponse xsi:type=\"mansvc:StorageInfo\"/>")),
         "it gives element 'mansvc:EmptyResponse' of type 'mansvc:EmptyResponse' the type 'mansvc:StorageInfo' "
         "by xsi:type"},
        {"a type not derived from the member's",
         ShapeReply(ShapeEnvelope(std::string("<common:visa xsi:type=\"common:Id\">") + kVisa + "</common:visa>",
                                  "<mansvc:EmptyResponse/>")),
         "it gives element 'common:visa' of type 'xsd:string' the type 'common:Id' by xsi:type"},
        {"an encoded array's attribute in the default namespace",
         ShapeReply(ShapeEnvelope(PlainVisa(), "<mansvc:EmptyResponse "
                                               "xmlns=\"http://schemas.xmlsoap.org/soap/encoding/\" offset=\"[5]\"/>")),
         "SOAP-encoded array ('offset'='[5]'"},
        {"a second element in the Body",
         ShapeReply(ShapeEnvelope(PlainVisa(), "<mansvc:EmptyResponse/><mansvc:EmptyResponse/>")),
         "more than one element ('mansvc:EmptyResponse' follows the first)"},
        {"MIME attachments", ShapeReply(mime, "multipart/related; boundary=\"part\"; type=\"text/xml\""),
         "attachments (MIME, DIME or MTOM)"},
        {"DIME attachments", ShapeReply(std::string(64, '\0'), "application/dime"),
         "attachments (MIME, DIME or MTOM)"},
        {"a document type declaration",
         ShapeReply("<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY v \"" + std::string(kVisa) + "\">]>" +
                    ShapeEnvelope("<common:visa>&v;</common:visa>", "<mansvc:EmptyResponse/>")),
         "document type or other markup declaration"},
        {"an entity declaration in the Body",
         ShapeReply(ShapeEnvelope(PlainVisa(), "<mansvc:EmptyResponse/><!ENTITY v \"x\">")),
         "document type or other markup declaration"},
    };
    // Faked for the whole run, so any wait between attempts would not hold the test up; the
    // request count below is what shows no second attempt was made.
    ScopedFakeClock clock;
    // 18 cases by 2 settings: 36 sessions, each against a peer and session of its own.
    for (const bool ignoreNamespaces : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + std::string(ignoreNamespaces ? ", namespaces ignored" : ""));
            // The peer gives the same reply to every request on every connection, so a second
            // attempt would get the same refusal and would raise the request count above one.
            ScriptedHttpPeer peer([&](int, const std::string&) { return ScriptedHttpPeer::Answer{c.reply}; });
            auto session = ShapeSession(peer.Url(), ignoreNamespaces);
            std::string authId;
            UserInfo user;
            // ADD_FAILURE instead of FAIL lets the remaining cases run and lets the request and
            // connection checks below still be made for this one.
            try {
                session->Login("Acme", "admin", "secret", authId, user);
                ADD_FAILURE() << "the log-in passed";
            } catch (const NoConnectionException& failure) {
                ADD_FAILURE() << "a lost connection, which is asked again: " << failure.what();
            } catch (const IncompatibleProtocolException& failure) {
                ADD_FAILURE() << "an answer the reporting session asks again for: " << failure.what();
            } catch (const Exception& failure) {
                // Every shape yields the same code; the shape is told apart only by the message.
                EXPECT_EQ(failure.Code(), 211);
                EXPECT_NE(std::string(failure.what()).find(c.named), std::string::npos) << failure.what();
                EXPECT_NE(std::string(failure.what()).find("The service's reply was refused: "),
                          std::string::npos);
            }
            // ShapeSession allows 5 retries, so one request shows the refusal used none of them.
            EXPECT_EQ(peer.Requests(), 1);
            // After a refusal the session holds no connection.
            EXPECT_FALSE(session->IsConnected());
        }
    }
}

// What a literal reply may hold beside its members: an xsi:type of XML
// Schema's own, of the element's declared type or of one derived from it
// (also by a prefix of the reply's own), comments and processing
// instructions (which may hold "<!"), CDATA, and a SOAP 1.2 envelope.
TEST(SoapReplyShapeTest, LiteralRepliesPass) {
    // SOAP 1.2 envelope without an encoding prefix; the last reply shows a 1.2 envelope by itself
    // passes.
    const std::string soap12Namespaces =
        "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:common=\"urn:zorv-com:cloud:common\" xmlns:mansvc=\"urn:zorv-com:cloud:mansvc\"";
    // In order: xsi:type of XML Schema's own; the element's declared type and a derived one; a
    // derived type named through a prefix 'q' declared on the element; a prolog whose comment and
    // processing instruction contain "<!"; a CDATA visa with a commented "<!ENTITY" in the Body;
    // and a SOAP 1.2 envelope.
    const std::string replies[] = {
        ShapeEnvelope(std::string("<common:visa xsi:type=\"xsd:string\">") + kVisa + "</common:visa>",
                      "<mansvc:EmptyResponse/>"),
        ShapeEnvelope(std::string("<common:visa xsi:type=\"common:String\">") + kVisa + "</common:visa>",
                      "<mansvc:EmptyResponse xsi:type=\"mansvc:EmptyResponse\"/>"),
        ShapeEnvelope(std::string("<common:visa xmlns:q=\"urn:zorv-com:cloud:common\" xsi:type=\"q:NonEmptyString\">") +
                          kVisa + "</common:visa>",
                      "<mansvc:EmptyResponse/>"),
        "<?xml version=\"1.0\"?><!-- <!DOCTYPE e> --><?note <!x?>" + HonestLogin(),
        ShapeEnvelope("<common:visa><![CDATA[" + std::string(kVisa) + "]]></common:visa>",
                      "<!-- <!ENTITY v> --><mansvc:EmptyResponse/>"),
        ShapeEnvelope(PlainVisa(), "<mansvc:EmptyResponse/>", soap12Namespaces),
    };
    for (const bool ignoreNamespaces : {false, true}) {
        for (const std::string& reply : replies) {
            SCOPED_TRACE(reply + (ignoreNamespaces ? ", namespaces ignored" : ""));
            ScriptedHttpPeer peer(
                [&](int, const std::string&) { return ScriptedHttpPeer::Answer{ShapeReply(reply)}; });
            auto session = ShapeSession(peer.Url(), ignoreNamespaces);
            std::string authId;
            UserInfo user;
            // Login returns 0 on success. The visa must equal kVisa exactly, including when it
            // came inside CDATA.
            EXPECT_EQ(session->Login("Acme", "admin", "secret", authId, user), 0);
            EXPECT_EQ(session->GetCurrentVisa(), kVisa);
        }
    }
}

// The reply as the runtime meets it in another framing: in chunks of a few
// hundred bytes, or gzip-encoded.
std::string ShapeChunked(const std::string& body) {
    // No Content-Length: the reader finds the end of the body from the chunk sizes ChunkedBody
    // writes.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n" +
           ChunkedBody(body, 300);
}

std::string ShapeGzipped(const std::string& body) {
    // Value-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream stream{};
    // 16 + 15 window bits: a gzip wrapper.
    deflateInit2(&stream, 6, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives an upper bound on the output for this stream's settings, so one deflate
    // call with Z_FINISH has room to finish.
    std::string packed(deflateBound(&stream, body.size()), '\0');
    // zlib's next_in is not const; deflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    // Trims the buffer from the bound down to the bytes actually written.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    // Content-Length counts the compressed bytes, which is what the peer sends.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Encoding: gzip\r\n"
           "Content-Length: " +
           std::to_string(packed.size()) + "\r\n\r\n" + packed;
}

// `count` attributes named with the stem and a number from `first` on: plain
// ones, or namespace declarations.
std::string NumberedAttributes(const std::string& stem, int count, int first = 0) {
    std::string attributes;
    for (int i = first; i < first + count; ++i) {
        const std::string name = stem + std::to_string(i);
        // rfind(stem, 0) == 0 tests for a prefix. With stem "xmlns:b" and count 2 this gives '
        // xmlns:b0="urn:xmlns:b0" xmlns:b1="urn:xmlns:b1"', each namespace with its own URI. With
        // stem "a" it gives ' a0="" a1=""'.
        attributes += stem.rfind("xmlns:", 0) == 0 ? " " + name + "=\"urn:" + name + "\"" : " " + name + "=\"\"";
    }
    return attributes;
}

// The lists the runtime searches once for each of their items, at their
// bounds and one beyond: the attributes of one element and the namespace
// declarations in scope (the envelope declares six). The attribute names of
// the whole reply have no bound: the runtime keeps only the current and the
// previous element's. An attribute value is read up to 64 KiB. Each reply
// comes with a length, in chunks and gzipped.
TEST(SoapReplyShapeTest, ListsTheRuntimeSearchesAreBounded) {
    struct Case {
        const char* name;
        std::string reply;
        const char* refusal;  // empty: read
    };
    // The four strings are placed inside the start tags of the Header, the visa, the Body and
    // EmptyResponse, so a case chooses which element carries which attributes.
    const auto login = [](const std::string& header, const std::string& visa, const std::string& body,
                          const std::string& response) {
        return "<SOAP-ENV:Envelope " + std::string(kNamespaces) + "><SOAP-ENV:Header" + header +
               "><common:visa" + visa + ">" + kVisa + "</common:visa></SOAP-ENV:Header><SOAP-ENV:Body" + body +
               "><mansvc:EmptyResponse" + response + "/></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    };
    // Worked bounds. 6 envelope declarations + 125 on Body + 125 on EmptyResponse = 256 pass, and
    // 126 on EmptyResponse makes 257. The 200 on the visa go out of scope before the Body, so at
    // most 206 are in scope at once. "urn:" + 65532 bytes is a 65536-byte namespace name, and the
    // 'a' value is also 65536 bytes; one byte more is refused.
    const Case cases[] = {
        {"256 attributes on an element", login("", "", "", NumberedAttributes("a", 256)), ""},
        {"257 attributes on an element", login("", "", "", NumberedAttributes("a", 257)),
         "element 'mansvc:EmptyResponse' holds more than 256 attributes"},
        {"256 declarations in scope",
         login("", "", NumberedAttributes("xmlns:b", 125), NumberedAttributes("xmlns:r", 125)), ""},
        {"257 declarations in scope",
         login("", "", NumberedAttributes("xmlns:b", 125), NumberedAttributes("xmlns:r", 126)),
         "more than 256 namespace declarations are in scope at element 'mansvc:EmptyResponse'"},
        {"declarations of two branches",
         login("", NumberedAttributes("xmlns:v", 200), "", NumberedAttributes("xmlns:r", 200)), ""},
        {"names used again", login("", NumberedAttributes("v", 250), NumberedAttributes("v", 250),
                                   NumberedAttributes("v", 250)),
         ""},
        {"new names on every element",
         login(NumberedAttributes("h", 200), NumberedAttributes("v", 200), NumberedAttributes("b", 200),
               NumberedAttributes("r", 200)),
         ""},
        {"a namespace name of 64 KiB",
         login("", "", " xmlns:n=\"urn:" + std::string(65532, 'n') + "\"", " a='" + std::string(65536, 'a') + "'"),
         ""},
        {"an attribute value of one byte more",
         login("", " a='" + std::string(65537, 'a') + "'", "", ""),
         "element 'common:visa' holds attribute 'a' with a value of more than 65536 bytes"},
    };
    // A capture-less lambda converts to this function pointer, which lets the plain framing sit
    // beside the two named helpers.
    struct Framing {
        const char* name;
        std::string (*frame)(const std::string&);
    };
    const Framing framings[] = {
        {"with its length", [](const std::string& body) { return ShapeReply(body); }},
        {"chunked", &ShapeChunked},
        {"gzipped", &ShapeGzipped},
    };
    // 9 cases in 3 framings: 27 runs, all with namespaces read.
    for (const Framing& framing : framings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + framing.name);
            // Framed once, outside the peer's lambda, so the gzip work happens once and the peer
            // returns identical bytes on every request.
            const std::string framed = framing.frame(c.reply);
            ScriptedHttpPeer peer([&](int, const std::string&) { return ScriptedHttpPeer::Answer{framed}; });
            auto session = ShapeSession(peer.Url());
            std::string authId;
            UserInfo user;
            try {
                EXPECT_EQ(session->Login("Acme", "admin", "secret", authId, user), 0);
                // Passing is right only for a case whose refusal text is empty.
                EXPECT_EQ(*c.refusal, '\0') << "the log-in passed";
                EXPECT_EQ(session->GetCurrentVisa(), kVisa);
            } catch (const Exception& failure) {
                EXPECT_EQ(failure.Code(), 211);
                // The case's text must follow the refusal prefix directly, so a refusal for some
                // other reason does not count.
                EXPECT_NE(std::string(failure.what()).find(std::string("The service's reply was refused: ") + c.refusal),
                          std::string::npos)
                    << failure.what();
                // Reaching the handler is right only for a case that expects a refusal.
                EXPECT_NE(*c.refusal, '\0');
            }
            EXPECT_EQ(peer.Requests(), 1);
        }
    }
}

// While namespaces are ignored the runtime reads an attribute by its local
// name, whatever its prefix: a SOAP 1.2 reference in a namespace of its own
// is one then, and refused; read with its namespace, it is no reference.
TEST(SoapReplyShapeTest, AnAttributeIsJudgedAsTheRuntimeReadsIt) {
    const std::string soap12Namespaces =
        "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:common=\"urn:zorv-com:cloud:common\" xmlns:mansvc=\"urn:zorv-com:cloud:mansvc\"";
    // 'x' is bound to "urn:other", not to an encoding namespace. Read by namespace, 'x:ref' is an
    // ordinary attribute; read by local name, it is 'ref'.
    const std::string reply =
        ShapeReply(ShapeEnvelope("<common:visa xmlns:x=\"urn:other\" x:ref=\"v\">" + std::string(kVisa) +
                                     "</common:visa>",
                                 "<mansvc:EmptyResponse/>", soap12Namespaces));
    for (const bool ignoreNamespaces : {false, true}) {
        SCOPED_TRACE(ignoreNamespaces ? "namespaces ignored" : "namespaces read");
        ScriptedHttpPeer peer([&](int, const std::string&) { return ScriptedHttpPeer::Answer{reply}; });
        auto session = ShapeSession(peer.Url(), ignoreNamespaces);
        std::string authId;
        UserInfo user;
        try {
            EXPECT_EQ(session->Login("Acme", "admin", "secret", authId, user), 0);
            EXPECT_FALSE(ignoreNamespaces) << "a reference passed";
            EXPECT_EQ(session->GetCurrentVisa(), kVisa);
        } catch (const Exception& failure) {
            // The error names the attribute as written, prefix included.
            EXPECT_TRUE(ignoreNamespaces) << failure.what();
            EXPECT_NE(std::string(failure.what()).find("SOAP-encoded reference ('x:ref'='v'"), std::string::npos)
                << failure.what();
        }
        EXPECT_EQ(peer.Requests(), 1);
    }
}

// A refused reply whose rest is still unread: its connection is not kept,
// so the next call makes its own (this peer answers every further request
// of the first connection with the refused reply again).
TEST(SoapReplyShapeTest, NothingOfARefusedReplyReachesTheNextCall) {
    const std::string storages =
        "<mansvc:EnumerateStoragesResponse><storages/></mansvc:EnumerateStoragesResponse>";
    // Longer than the runtime reads ahead: its rest waits on the connection.
    const std::string refused =
        ShapeReply(ShapeEnvelope("<common:visa href=\"#v\"/>", storages) + std::string(1024 * 1024, ' '));
    // Any request not naming EnumerateStorages gets the honest log-in. On the first connection
    // (index 0) the enumeration gets the refused reply; on any later connection it gets a good,
    // empty list.
    ScriptedHttpPeer peer([&](int connection, const std::string& request) {
        if (request.find("EnumerateStorages") == std::string::npos) {
            return ScriptedHttpPeer::Answer{ShapeReply(HonestLogin())};
        }
        if (connection == 0) return ScriptedHttpPeer::Answer{refused};
        return ScriptedHttpPeer::Answer{ShapeReply(ShapeEnvelope(PlainVisa(), storages))};
    });
    auto session = ShapeSession(peer.Url());
    std::string authId;
    UserInfo user;
    ASSERT_EQ(session->Login("Acme", "admin", "secret", authId, user), 0);
    // Raised while the padding of the refused reply is still unread.
    EXPECT_THROW(session->EnumerateStorages(12), Exception);
    StorageInfo item;
    // Succeeds with an empty list. If the old connection were reused, this call would get the
    // refused reply again.
    EXPECT_FALSE(session->EnumerateStorages(12)->Next(item));
    // Two requests on the first connection: the log-in and the refused call. One on the second:
    // the retried enumeration alone, with no new log-in.
    EXPECT_EQ(peer.RequestsByConnection(), (std::vector<int>{2, 1}));
}

}  // namespace
