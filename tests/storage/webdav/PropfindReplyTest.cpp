/*
 * Checks that ReadPropfindReply and the streaming PropfindReplyReader turn a WebDAV multistatus
 * body into FileInfo entries, and that both refuse, with code 224, bodies that are malformed or
 * name entries unsafely. Response, Multistatus and FileResponse build bodies from text pieces.
 * Read either passes a body to the one-shot function or feeds it to a reader in pieces of a given
 * size, then turns the entries or the exception into one string. Each case runs on the whole body,
 * a byte at a time and in pieces of 7, so parser state that breaks across a piece boundary shows
 * up as a mismatch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "storage/webdav/PropfindReply.h"

namespace {

// Every built response carries this date, so every expected entry ends in the same time,
// 784111777, and a date parsed differently shows at once.
const char* const kDate = "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified>";

// One response element in the nginx dialect; props go inside its prop element.
std::string Response(const std::string& href, const std::string& props) {
    // The status is fixed at 200 OK, so only what sits in prop varies between cases.
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>" + props +
           "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>\n";
}

// Responses are pasted in as they are, so a case can slip malformed or hostile text inside an
// otherwise well-formed document.
std::string Multistatus(const std::string& responses) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<D:multistatus xmlns:D=\"DAV:\">\n" + responses +
           "</D:multistatus>\n";
}

// The response for the listed folder /dav/ itself, with a collection resourcetype; Read drops it
// when skipFirst is true, so listings expect only what follows it.
const std::string kFolderSelf = Response("/dav/", std::string(kDate) + "<D:resourcetype><D:collection/></D:resourcetype>");

// The size is taken as text, so refusal cases can pass values such as "-5" or "12kB" that are not
// numbers.
std::string FileResponse(const std::string& href, const std::string& size = "1234") {
    return Response(href, std::string(kDate) + "<D:resourcetype></D:resourcetype><D:getcontentlength>" + size +
                              "</D:getcontentlength>");
}

// Entries as "name size kind time", or "fails <code>: <text>". With a piece
// size the body is read as it would arrive, in pieces of that size.
std::string Read(const std::string& body, bool skipFirst = true, size_t piece = 0) {
    try {
        std::vector<FileInfo> entries;
        // A piece size of 0 reads the whole body with the one-shot function; any other size feeds
        // a PropfindReplyReader.
        if (piece == 0) {
            entries = ReadPropfindReply(body, skipFirst, "http://node/dav/", 224);
        } else {
            PropfindReplyReader reader(skipFirst, "http://node/dav/", 224);
            for (size_t i = 0; i < body.size(); i += piece) {
                // The last piece takes what is left: a 20-byte body with piece 7 is fed as 7, 7
                // and 6 bytes, so element and tag boundaries fall mid-piece.
                reader.Feed(body.data() + i, std::min(piece, body.size() - i));
            }
            entries = reader.Finish();
        }
        std::string text;
        for (const FileInfo& entry : entries) {
            // Entries are joined by "|" with no leading separator, so n entries give n-1 bars,
            // which the size test counts.
            text += (text.empty() ? "" : "|") + entry.Name + " " + std::to_string(entry.Size) +
                    (entry.IsDirectory ? " dir " : " file ") + std::to_string(entry.LastWriteTime);
        }
        return text;
    } catch (const Exception& failure) {
        // A refusal becomes text too, so one string comparison or search covers both outcomes.
        return "fails " + std::to_string(failure.Code()) + ": " + failure.what();
    }
}

TEST(PropfindReplyTest, ReadsTheDialectsOfRealServers) {
    struct Case {
        const char* name;
        std::string body;
        std::string expected;
    };
    // Points to note in the expectations: a collection reports size 0 even with a getcontentlength
    // of 4096, and "+" survives percent-decoding. &amp; becomes "&", and a folder whose own
    // response has no propstat is still skipped. When two propstat blocks both give a size, the
    // later one (2) wins, while the date from the first block stays.
    const std::vector<Case> cases = {
        {"nginx: a file has an empty, not self-closing resourcetype", Multistatus(kFolderSelf + FileResponse("/dav/f.bin")),
         "f.bin 1234 file 784111777"},
        {"self-closing resourcetype is a file",
         Multistatus(kFolderSelf + Response("/dav/g", std::string(kDate) + "<D:resourcetype/><D:getcontentlength>7</D:getcontentlength>")),
         "g 7 file 784111777"},
        {"collection makes a folder of size 0",
         Multistatus(kFolderSelf + Response("/dav/sub/", std::string(kDate) +
                                                             "<D:resourcetype><D:collection/></D:resourcetype>"
                                                             "<D:getcontentlength>4096</D:getcontentlength>")),
         "sub 0 dir 784111777"},
        {"other prefixes and absolute hrefs",
         "<?xml version=\"1.0\"?><ns0:multistatus xmlns:ns0=\"DAV:\"><ns0:response><ns0:href>http://h:81/dav/</ns0:href>"
         "</ns0:response><ns0:response><ns0:href>http://h:81/dav/x.txt</ns0:href><ns0:propstat><ns0:prop>"
         "<lp1:getlastmodified xmlns:lp1=\"DAV:\">Sun, 06 Nov 1994 08:49:37 GMT</lp1:getlastmodified>"
         "<lp1:getcontentlength>3</lp1:getcontentlength><lp1:resourcetype/></ns0:prop></ns0:propstat>"
         "</ns0:response></ns0:multistatus>",
         "x.txt 3 file 784111777"},
        {"percent-decoding keeps plus", Multistatus(kFolderSelf + FileResponse("/dav/a%20b+c%25.txt")),
         "a b+c%.txt 1234 file 784111777"},
        {"entities in an href", Multistatus(kFolderSelf + FileResponse("/dav/x&amp;y")), "x&y 1234 file 784111777"},
        {"empty listing", Multistatus(kFolderSelf), ""},
        {"later propstat blocks overwrite earlier ones",
         Multistatus(kFolderSelf +
                     "<D:response><D:href>/dav/p</D:href><D:propstat><D:prop>" + kDate +
                     "<D:getcontentlength>1</D:getcontentlength></D:prop></D:propstat><D:propstat><D:prop>"
                     "<D:getcontentlength>2</D:getcontentlength><D:quota/></D:prop></D:propstat></D:response>"),
         "p 2 file 784111777"},
    };
    // Read whole, and as it would arrive: a byte at a time and in odd pieces.
    for (const Case& c : cases) {
        // Piece sizes 0, 1 and 7 cover the whole body, a byte at a time, and an odd size that
        // splits tags at shifting places.
        for (const size_t piece : {0, 1, 7}) EXPECT_EQ(Read(c.body, true, piece), c.expected) << c.name << " " << piece;
    }
}

TEST(PropfindReplyTest, RefusesWhatCouldHarmOrMislead) {
    struct Case {
        const char* name;
        std::string body;
        std::string fragment;
    };
    // Sizes are refused when negative, when followed by other text, or at 9223372036854775808, one
    // past the largest signed 64-bit value. Names are refused when they are ".", ".." (plain or
    // percent-encoded) or empty, or when they hold a slash, backslash, NUL, control byte, invalid
    // UTF-8 or the right-to-left override. Refused names and hrefs are quoted with each such
    // character or stray byte shown as one "?".
    const std::vector<Case> cases = {
        {"not XML", "<html><body>Proxy error</body></html>", "not a multistatus document"},
        {"plain text", "Service restarting", "not an XML multistatus document"},
        {"empty body", "", "not an XML multistatus document"},
        {"truncated inside an element", Multistatus(kFolderSelf + FileResponse("/dav/f")).substr(0, 300), "ends early"},
        {"truncated inside a tag", Multistatus(kFolderSelf).substr(0, 60) + "<D:respo", "ends early"},
        {"entity declarations",
         "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaa\">]>" + Multistatus(kFolderSelf), "declarations"},
        {"unknown entity", Multistatus(kFolderSelf + FileResponse("/dav/x&lol;")), "unknown entity &lol;"},
        {"negative size", Multistatus(kFolderSelf + FileResponse("/dav/f", "-5")), "invalid size \"-5\""},
        {"size beyond 63 bits", Multistatus(kFolderSelf + FileResponse("/dav/f", "9223372036854775808")),
         "invalid size"},
        {"size with garbage", Multistatus(kFolderSelf + FileResponse("/dav/f", "12kB")), "invalid size"},
        {"missing date",
         Multistatus(kFolderSelf + Response("/dav/f", "<D:resourcetype/><D:getcontentlength>1</D:getcontentlength>")),
         "no modification date for \"f\""},
        {"broken date",
         Multistatus(kFolderSelf + Response("/dav/f", "<D:getlastmodified>yesterday</D:getlastmodified><D:resourcetype/>")),
         "invalid date"},
        {"dot-dot", Multistatus(kFolderSelf + FileResponse("/dav/..")), "refused entry name \"..\""},
        {"encoded dot-dot", Multistatus(kFolderSelf + FileResponse("/dav/%2e%2e")), "refused entry name \"..\""},
        {"dot", Multistatus(kFolderSelf + FileResponse("/dav/./")), "refused entry name \".\""},
        {"encoded slash", Multistatus(kFolderSelf + FileResponse("/dav/..%2F..%2Fetc")), "refused entry name"},
        {"backslash", Multistatus(kFolderSelf + FileResponse("/dav/..%5Cx")), "refused entry name"},
        {"NUL", Multistatus(kFolderSelf + FileResponse("/dav/a%00b")), "refused entry name"},
        {"server root in a listing", Multistatus(kFolderSelf + FileResponse("/")), "refused entry name \"\""},
        // Names that would not show as what they are, named in printable form.
        {"escape", Multistatus(kFolderSelf + FileResponse("/dav/a%1B%5B2Jb")),
         "refused entry name \"a?[2Jb\" (href \"/dav/a%1B%5B2Jb\")"},
        {"line feed", Multistatus(kFolderSelf + FileResponse("/dav/a%0Ab")), "refused entry name \"a?b\""},
        {"raw tab", Multistatus(kFolderSelf + FileResponse("/dav/a\tb")), "refused entry name \"a?b\" (href \"/dav/a?b\")"},
        {"delete", Multistatus(kFolderSelf + FileResponse("/dav/a%7F")), "refused entry name \"a?\""},
        {"invalid UTF-8", Multistatus(kFolderSelf + FileResponse("/dav/caf%E9")), "refused entry name \"caf?\""},
        {"right-to-left override", Multistatus(kFolderSelf + FileResponse("/dav/txt%E2%80%AEexe")),
         "refused entry name \"txt?exe\""},
        {"response without href", Multistatus(kFolderSelf + "<D:response><D:propstat/></D:response>"),
         "without href"},
        {"raw NUL byte", Multistatus(kFolderSelf + FileResponse("/dav/a")).replace(60, 1, std::string(1, '\0')),
         "NUL byte"},
    };
    for (const Case& c : cases) {
        for (const size_t piece : {0, 1, 7}) {
            const std::string outcome = Read(c.body, true, piece);
            // rfind with position 0 can only match at the start, so this checks that the text
            // begins with the full prefix, code 224 included.
            EXPECT_EQ(outcome.rfind("fails 224: [WebDAV Protocol] Invalid PROPFIND reply from http://node/dav/: ", 0),
                      0u)
                << c.name << " " << piece << ": " << outcome;
            EXPECT_NE(outcome.find(c.fragment), std::string::npos) << c.name << " " << piece << ": " << outcome;
        }
    }
}

// Read as it arrives, a listing costs its entries, not its text: a large one
// passes, while one response that never ends fails once it passes the bound.
TEST(PropfindReplyTest, ListingsAreBoundedByTheirResponsesNotByTheirLength) {
    std::string responses;
    // 2000 entries of size 5, named file0 to file1999, fed in 4096-byte pieces.
    for (int i = 0; i < 2000; ++i) responses += FileResponse("/dav/file" + std::to_string(i), "5");
    const std::string body = Multistatus(kFolderSelf + responses);
    const std::string listed = Read(body, true, 4096);
    // 1999 separators mean 2000 entries.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '|'), 1999);
    // "file1999 5 file 784111777" is 25 characters, so finding it at size minus 25 shows the last
    // response became the last entry.
    EXPECT_EQ(listed.rfind("file1999 5 file 784111777"), listed.size() - 25);

    // A response that never closes, padded with spaces to twice the per-response bound; read in
    // 65536-byte pieces it must fail, and the text names 1048576 bytes.
    const std::string endless =
        Multistatus(kFolderSelf + "<D:response><D:href>/dav/x</D:href>" +
                    std::string(2 * PropfindReplyReader::kMaxPropfindResponseBytes, ' ') + "</D:response>");
    EXPECT_NE(Read(endless, true, 65536).find("a response longer than 1048576 bytes"), std::string::npos);
}

TEST(PropfindReplyTest, ResourceInformationKeepsTheFirstResponse) {
    // With skipFirst false, the first response is the resource itself and is returned, not
    // dropped.
    EXPECT_EQ(Read(Multistatus(FileResponse("/dav/one")), false), "one 1234 file 784111777");
    // The server's root has no name of its own; it is found, not refused.
    EXPECT_EQ(Read(Multistatus(Response("/", std::string(kDate) + "<D:resourcetype><D:collection/></D:resourcetype>")),
                   false),
              " 0 dir 784111777");
}

}  // namespace
