// The WebDAV catalog against Debian's nginx with its WebDAV modules.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogRetries.h"
#include "tests/storage/catalog/CatalogBehaviourTable.h"
#include "tests/storage/webdav/WebDavTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TextFile.h"

namespace {

using namespace catalogtest;
using namespace webdavtest;

// Each request line ends with a newline, so the expected logs below end with one too.
std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += text + "\n";
    return all;
}

// Writes with the retry functions, as the synchronizer does.
void WriteWithRetries(ICatalog& catalog, const SharedPath& path, const std::vector<uint8_t>& data) {
    // 20 is the attempts limit for each of the three retry functions.
    const DataStreamPtr writer = CreateFileWriterWithRetries(catalog, path, 20);
    // The size is given before the data; the recorded PUT shows it as Content-Length, for example
    // 5000 for Pattern(5000).
    TransferWithRetries(std::make_shared<VectorReadStream>("source", data), writer,
                        OptionalByteCount(static_cast<int64_t>(data.size())), 20);
    CloseStreamWithRetries(writer, 20);
}

// An empty OptionalByteCount reads to the end: skipping 15 of the 20 bytes of r.bin gives "fghij".
std::string ReadRange(ICatalog& catalog, const SharedPath& path, int64_t skip, OptionalByteCount count) {
    const DataStreamPtr reader = catalog.CreateFileReader(path);
    reader->Skip(skip);
    RecordingCallback sink;
    reader->Transfer(sink, count);
    return std::string(sink.received.begin(), sink.received.end());
}

TEST(WebDavCatalogTest, BehavesAsEveryCatalog) {
    // An upload is complete when its Transfer returns: there is no later
    // step that could leave the old content in place.
    const std::map<std::string, std::string> differences = {{"writer closed without end of transfer", "half"}};
    WebDavSubject current;
    // The factory runs once per table case, so each case gets its own folder; the one catalog
    // fills both places of the pair.
    RunBehaviourTable("WebDav", [&] {
        current = MakeWebDav({HttpBase(SharedNginx::FreshFolder("files"))});
        return std::make_pair(std::shared_ptr<ICatalog>(current.catalog), std::shared_ptr<ICatalog>(current.catalog));
    }, false, differences);
}

TEST(WebDavCatalogTest, FilesLandOnTheServerWholeUnderTheirNames) {
    const std::string folder = SharedNginx::FreshFolder("files");
    RecordedWebDav dav = MakeRecordedWebDav(HttpBase(folder));
    const std::vector<uint8_t> data = Pattern(100000);
    WriteFile(*dav.catalog, "a/b.bin", data);
    // The upload goes to an underscore-prefixed name in the same folder. Any leftover there is
    // deleted first (404 when there is none), the data is PUT, and a MOVE with Overwrite=T puts it
    // under the real name. Afterwards the disk holds the whole data under b.bin and no temporary
    // file.
    EXPECT_EQ(Joined(dav.recorder->requests),
              "DELETE " + folder + "/a/_b.bin : 404\n"
              "PUT " + folder + "/a/_b.bin : 201\n"
              "MOVE " + folder + "/a/_b.bin -> " + folder + "/a/b.bin Overwrite=T : 204\n");
    const std::string local = SharedNginx::Root() + folder;
    EXPECT_EQ(testsupport::ReadTextFile(local + "/a/b.bin"), std::string(data.begin(), data.end()));
    EXPECT_FALSE(std::filesystem::exists(local + "/a/_b.bin"));

    // A marker is written directly under its name.
    dav.recorder->requests.clear();
    dav.catalog->CreateMarker("a/done");
    // A marker goes straight to its name as an empty PUT, with no temporary name and no MOVE.
    EXPECT_EQ(Joined(dav.recorder->requests),
              "DELETE " + folder + "/a/done : 404\nPUT " + folder + "/a/done Content-Length=0 : 201\n");

    // Names that URLs treat specially stay names.
    for (const std::string name : {"sp ace", "plus+sign", "query?mark", "hash#tag", "per%cent", "semi;colon"}) {
        WriteFile(*dav.catalog, SharedPath("odd") / name, Bytes(name));
        EXPECT_EQ(testsupport::ReadTextFile(local + "/odd/" + name), name) << name;
    }
    std::set<std::string> listed, onDisk;
    for (const FileInfo& entry : dav.catalog->List("odd")) listed.insert(entry.Name);
    for (const auto& entry : std::filesystem::directory_iterator(local + "/odd")) onDisk.insert(entry.path().filename());
    EXPECT_EQ(listed, onDisk);
    // Six names in the set show that no two names ended up as one file.
    EXPECT_EQ(listed.size(), 6u);
}

TEST(WebDavCatalogTest, ReadersAskForRangesAndNeverForNothing) {
    const std::string folder = SharedNginx::FreshFolder("files");
    RecordedWebDav dav = MakeRecordedWebDav(HttpBase(folder));
    WriteFile(*dav.catalog, "r.bin", Bytes("0123456789abcdefghij"));
    dav.recorder->requests.clear();
    EXPECT_EQ(ReadRange(*dav.catalog, "r.bin", 0, OptionalByteCount(5)), "01234");
    EXPECT_EQ(ReadRange(*dav.catalog, "r.bin", 15, OptionalByteCount()), "fghij");
    EXPECT_EQ(ReadRange(*dav.catalog, "r.bin", 3, OptionalByteCount(0)), "");
    EXPECT_EQ(ReadRange(*dav.catalog, "r.bin", 0, OptionalByteCount()), "0123456789abcdefghij");
    // Counts give an inclusive end: 5 bytes from 0 is bytes=0-4. The third read, of 0 bytes, sends
    // no request, and a full read sends no Range and gets 200 instead of 206.
    EXPECT_EQ(Joined(dav.recorder->requests), "GET " + folder + "/r.bin Range=bytes=0-4 : 206\n"
                                              "GET " + folder + "/r.bin Range=bytes=15- : 206\n"
                                              "GET " + folder + "/r.bin : 200\n");
    // A range beyond the end is the server's 416, and the callback sees no error page.
    const DataStreamPtr reader = dav.catalog->CreateFileReader("r.bin");
    // Skipping 100 bytes of a 20-byte file asks for a range the server can't satisfy.
    reader->Skip(100);
    RecordingCallback sink;
    EXPECT_THROW(reader->Transfer(sink, OptionalByteCount(5)), RequestedRangeNotSatisfiableException);
    // The body of the 416 reply never reaches the callback, and the stream is left Failed.
    EXPECT_TRUE(sink.received.empty());
    EXPECT_EQ(reader->GetState(), DataStreamState::Failed);
    EXPECT_THROW(ReadRange(*dav.catalog, "none.bin", 0, OptionalByteCount()), ResourceNotFoundException);
    EXPECT_EQ(dav.catalog->CreateFileReader("r.bin")->GetOccupiedSize(), 20u);
    // The name is the path as given, here for a file that was never written.
    EXPECT_EQ(dav.catalog->CreateFileReader("a/r.bin")->GetName(), "a/r.bin");
}

TEST(WebDavCatalogTest, PiecewiseReadsShareOneRequestPerWindow) {
    const std::string folder = SharedNginx::FreshFolder("files");
    RecordedWebDav dav = MakeRecordedWebDav(HttpBase(folder));
    const std::vector<uint8_t> data = Pattern(1000000);
    WriteFile(*dav.catalog, "big.bin", data);
    dav.recorder->requests.clear();
    const DataStreamPtr reader = dav.catalog->CreateFileReader("big.bin");
    RecordingCallback sink;
    reader->StartTransfer();
    // Ten reads of 100000 bytes make only two GETs: the first asks for just the bytes needed, the
    // second for the whole rest of the file, bytes 100000-999999, which serves the other nine
    // reads.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(reader->Transfer(sink, OptionalByteCount(100000)), 100000);
    EXPECT_EQ(sink.received, data);
    EXPECT_EQ(Joined(dav.recorder->requests), "GET " + folder + "/big.bin Range=bytes=0-99999 : 206\n"
                                              "GET " + folder + "/big.bin Range=bytes=100000-999999 : 206\n");
    // Back to the start: what the window no longer holds is asked for again.
    reader->RollbackTransfer();
    RecordingCallback again;
    // After the rollback the first 10 bytes are no longer held, so they cost a third request.
    EXPECT_EQ(reader->Transfer(again, OptionalByteCount(10)), 10);
    EXPECT_EQ(again.received, std::vector<uint8_t>(data.begin(), data.begin() + 10));
    EXPECT_EQ(dav.recorder->requests.size(), 3u);
}

// Readers of one thread pass their window storage on: readers alive at the
// same time, and one that comes after them, each see their own file only.
TEST(WebDavCatalogTest, InterleavedReadersKeepTheirOwnWindows) {
    const std::string folder = SharedNginx::FreshFolder("files");
    WebDavSubject dav = MakeWebDav({HttpBase(folder)});
    std::vector<uint8_t> first = Pattern(700000);
    // The second file is the first reversed, so a reader served from the other's window would get
    // wrong bytes.
    std::vector<uint8_t> second(first.rbegin(), first.rend());
    WriteFile(*dav.catalog, "one.bin", first);
    WriteFile(*dav.catalog, "two.bin", second);
    {
        const DataStreamPtr one = dav.catalog->CreateFileReader("one.bin");
        const DataStreamPtr two = dav.catalog->CreateFileReader("two.bin");
        RecordingCallback fromOne, fromTwo;
        // Alternating 100000-byte reads, seven each, cover both 700000-byte files.
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(one->Transfer(fromOne, OptionalByteCount(100000)), 100000);
            EXPECT_EQ(two->Transfer(fromTwo, OptionalByteCount(100000)), 100000);
        }
        EXPECT_EQ(fromOne.received, first);
        EXPECT_EQ(fromTwo.received, second);
    }
    // Created after both earlier readers are gone, it must still read one.bin whole.
    const DataStreamPtr later = dav.catalog->CreateFileReader("one.bin");
    RecordingCallback fromLater;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(later->Transfer(fromLater, OptionalByteCount(100000)), 100000);
    EXPECT_EQ(fromLater.received, first);
}

TEST(WebDavCatalogTest, AnUploadThatCannotFinishLeavesTheOldFile) {
    const std::string folder = SharedNginx::FreshFolder("files");
    WebDavSubject dav = MakeWebDav({HttpBase(folder)});
    WriteFile(*dav.catalog, "f.bin", Bytes("original"));
    const std::string local = SharedNginx::Root() + folder;

    // A resumed upload would store only the tail under the name.
    const DataStreamPtr resumed = dav.catalog->CreateFileWriter("f.bin");
    // Skipping 4 bytes asks the writer to resume mid-file; the transfer fails before it takes any
    // data, so tail records no pieces handed out.
    resumed->Skip(4);
    RecordingCallback tail(Bytes("tail"));
    EXPECT_THROW(resumed->Transfer(tail, OptionalByteCount(4)), GeneralSynchronizationException);
    EXPECT_TRUE(tail.pieces.empty());

    // A source that ends before the promised size fails at once, with its own text.
    const DataStreamPtr shortWriter = dav.catalog->CreateFileWriter("f.bin");
    RecordingCallback shortSupply(Bytes("abc"));
    try {
        // Only 3 of the promised 1000 bytes are supplied; the failure names both numbers and
        // leaves the writer Failed.
        shortWriter->Transfer(shortSupply, OptionalByteCount(1000));
        ADD_FAILURE();
    } catch (const GeneralSynchronizationException& failure) {
        EXPECT_STREQ(failure.what(), "[WebDAV Protocol] Failed to upload file : the source ended after 3 of 1000 bytes");
    }
    EXPECT_EQ(shortWriter->GetState(), DataStreamState::Failed);

    // A callback that fails inside the transfer: its own failure reaches the caller.
    class FailingCallback : public ITransferCallback {
    public:
        // Each callback method throws, so the writer, asking for data, and the reader, handing
        // data on, both hit it.
        uint64_t OnDataTransfered(const uint8_t*, uint64_t) override { throw TransferAbortedException("Transfer was aborted."); }
        uint64_t OnNewDataRequested(uint8_t*, uint64_t) override { throw TransferAbortedException("Transfer was aborted."); }
    } failing;
    // For both writer and reader, the failure arrives as the callback's own
    // TransferAbortedException.
    EXPECT_THROW(dav.catalog->CreateFileWriter("f.bin")->Transfer(failing, OptionalByteCount(10)),
                 TransferAbortedException);
    EXPECT_THROW(dav.catalog->CreateFileReader("f.bin")->Transfer(failing, OptionalByteCount()),
                 TransferAbortedException);

    // After all three failed uploads the old content is untouched and no temporary file remains.
    EXPECT_EQ(testsupport::ReadTextFile(local + "/f.bin"), "original");
    EXPECT_FALSE(std::filesystem::exists(local + "/_f.bin"));
}

TEST(WebDavCatalogTest, MissingParentsAreCreatedWhereTheServerDoesNot) {
    const std::string folder = SharedNginx::FreshFolder("strict");
    RecordedWebDav dav = MakeRecordedWebDav(HttpBase(folder));
    dav.catalog->CreateFolder("a/b/c");
    // On this location the server answers 409 while a parent is missing. MKCOL walks up one level
    // at a time until one succeeds with 201 (here the test's own folder), then walks back down
    // creating each level; folder paths carry a trailing slash.
    EXPECT_EQ(Joined(dav.recorder->requests),
              "MKCOL " + folder + "/a/b/c/ : 409\nMKCOL " + folder + "/a/b/ : 409\nMKCOL " + folder +
                  "/a/ : 409\nMKCOL " + folder + "/ : 201\nMKCOL " + folder + "/a/ : 201\nMKCOL " + folder +
                  "/a/b/ : 201\nMKCOL " + folder + "/a/b/c/ : 201\n");
    // A PUT into a missing folder is refused with 409 after its body was
    // sent; the folder is made and the retry sends the body again.
    dav.recorder->requests.clear();
    WriteWithRetries(*dav.catalog, "x/y/z.bin", Pattern(5000));
    // The recorded PUT into the missing folder got 500; after the retries the folders exist, and
    // the body is sent again in full and moved into place.
    EXPECT_EQ(Joined(dav.recorder->requests),
              "DELETE " + folder + "/x/y/_z.bin : 404\nPUT " + folder + "/x/y/_z.bin Content-Length=5000 : 500\n"
              "MKCOL " + folder + "/x/y/ : 409\nMKCOL " + folder + "/x/ : 201\nMKCOL " + folder + "/x/y/ : 201\n"
              "DELETE " + folder + "/x/y/_z.bin : 404\nDELETE " + folder + "/x/y/_z.bin : 404\nPUT " + folder + "/x/y/_z.bin Content-Length=5000 : 201\n"
              "MOVE " + folder + "/x/y/_z.bin -> " + folder + "/x/y/z.bin Overwrite=T : 204\n");
    const std::vector<uint8_t> expected = Pattern(5000);
    EXPECT_EQ(testsupport::ReadTextFile(SharedNginx::Root() + folder + "/x/y/z.bin"),
              std::string(expected.begin(), expected.end()));
    // No temporary file is left after the MOVE.
    EXPECT_FALSE(std::filesystem::exists(SharedNginx::Root() + folder + "/x/y/_z.bin"));
}

TEST(WebDavCatalogTest, ServerFailuresAreTold) {
    // Each location answers with a fixed status: 503 at /busy, 502 at /gateway, 500 at /broken.
    const int port = SharedNginx::Peer().http;
    const std::string where = "[localhost:" + std::to_string(port) + "] ";
    struct Case {
        const char* location;
        std::string text;
        int32_t code;
        bool connection;
        bool limited;
    };
    // The two unavailable replies are connection failures with code 206 and the host and port in
    // front; only 503 carries a 7200-second time limit. 500 is a plain failure with code 227 and
    // no host.
    const std::vector<Case> cases = {
        {"/busy/x", where + "[WebDAV Protocol] Failed to connect : Service Temporarily Unavailable (503)", 206, true, true},
        {"/gateway/x", where + "[WebDAV Protocol] Failed to connect : Bad Gateway (502)", 206, true, false},
        {"/broken/x", "[WebDAV Protocol] Failed to get resource information : Internal Server Error (500)", 227, false,
         false},
    };
    for (const Case& c : cases) {
        WebDavSubject dav = MakeWebDav({HttpBase(c.location)});
        try {
            dav.catalog->FolderExists("f");
            ADD_FAILURE() << c.location;
        } catch (const NoConnectionException& failure) {
            EXPECT_TRUE(c.connection) << c.location;
            EXPECT_EQ(failure.what(), c.text);
            EXPECT_EQ(failure.Code(), c.code);
            EXPECT_EQ(failure.HasTimeLimit(), c.limited) << c.location;
            if (c.limited) {
                EXPECT_EQ(failure.TimeLimit(), 7200u);
            }
        } catch (const Exception& failure) {
            EXPECT_FALSE(c.connection) << c.location;
            EXPECT_EQ(failure.what(), c.text);
            EXPECT_EQ(failure.Code(), c.code);
        }
    }
    WebDavSubject listing = MakeWebDav({HttpBase("/files")});
    try {
        // With WebDavMissingFolder::Fail, listing a folder that is not there turns the 404 into a
        // ResourceNotFoundException.
        WebDavList(*listing.connection, Uri::Parse(HttpBase("/files/nowhere")), WebDavMissingFolder::Fail);
        ADD_FAILURE();
    } catch (const ResourceNotFoundException& failure) {
        EXPECT_STREQ(failure.what(), "[WebDAV Protocol] Failed to list : Not Found (404)");
    }
}

TEST(WebDavCatalogTest, RetriesKeepToTheirLimits) {
    struct Case {
        const char* location;
        uint64_t attempts;
        size_t requests;       // 0: as many as two hours allow
        bool connection;
    };
    const std::vector<Case> cases = {
        {"/busy", DefaultAttemptsLimit, 0, true},  // 503: two hours on the clock
        {"/gateway", 5, 6, true},                  // 502: the attempts limit
        {"/broken", DefaultAttemptsLimit, 1, false},  // 500: no retry at all
    };
    for (const Case& c : cases) {
        // On the fake clock, waits between attempts take no real time, so two hours of retries can
        // run.
        ScopedFakeClock clock;
        RecordedWebDav dav = MakeRecordedWebDav(HttpBase(c.location));
        const auto start = clock.Now();
        try {
            ListWithRetries(*dav.catalog, "x", c.attempts);
            ADD_FAILURE() << c.location;
        } catch (const NoConnectionException&) {
            EXPECT_TRUE(c.connection) << c.location;
        } catch (const GeneralSynchronizationException&) {
            EXPECT_FALSE(c.connection) << c.location;
        }
        // Retries on 503 go on until two hours pass: more than 100 requests, ending within 61
        // seconds past 7200. 502 stops at the attempts limit, where 5 gives 6 requests, and 500 is
        // never retried.
        if (c.requests != 0) {
            EXPECT_EQ(dav.recorder->requests.size(), c.requests) << c.location;
        } else {
            EXPECT_GT(dav.recorder->requests.size(), 100u) << c.location;
            EXPECT_GE(clock.Now() - start, std::chrono::seconds(7200)) << c.location;
            EXPECT_LT(clock.Now() - start, std::chrono::seconds(7200 + 61)) << c.location;
        }
    }
}

TEST(WebDavCatalogTest, CredentialsAreAskedFor) {
    const std::string folder = SharedNginx::FreshFolder("secure");
    WebDavSubject anonymous = MakeWebDav({HttpBase(folder)});
    // No credentials and a wrong password are both refused, for reading and for creating a folder
    // alike; the known pair can write and list.
    EXPECT_THROW(anonymous.catalog->List(""), UnauthorizedException);
    WebDavSubject wrong = MakeWebDav({HttpBase(folder)}, "quindle", "nope");
    EXPECT_THROW(wrong.catalog->CreateFolder("a"), UnauthorizedException);
    WebDavSubject known = MakeWebDav({HttpBase(folder)}, "quindle", "s3cret");
    WriteFile(*known.catalog, "a/f", Bytes("x"));
    EXPECT_EQ(Names(known.catalog->List("a")), std::vector<std::string>{"f"});
}

TEST(WebDavCatalogTest, ADeadAddressGivesWayToTheNextOne) {
    const std::string folder = SharedNginx::FreshFolder("files");
    // A free loopback port, used as an address that cannot be connected to.
    const std::string dead = "http://localhost:" + std::to_string(FreeLoopbackPort()) + folder;
    // The dead address comes first in the list, yet every write and listing must reach the live
    // one; the retry limit of 100 lets a listing that lands on the dead one try again.
    WebDavSubject dav = MakeWebDav({dead, HttpBase(folder)});
    WriteWithRetries(*dav.catalog, "a/f.txt", Bytes("alive"));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Names(ListWithRetries(*dav.catalog, "a", 100)), std::vector<std::string>{"f.txt"});
        EXPECT_EQ(testsupport::ReadTextFile(SharedNginx::Root() + folder + "/a/f.txt"), "alive");
    }
    // Only the dead address: the failure names it.
    WebDavSubject deadOnly = MakeWebDav({dead});
    try {
        deadOnly.catalog->List("");
        ADD_FAILURE();
    } catch (const NoConnectionException& failure) {
        // The failure text starts with the dead address's port in brackets, taken from the same
        // URL.
        EXPECT_EQ(std::string(failure.what()).rfind("[localhost:" + Uri::Parse(dead).Port + "] ", 0), 0u)
            << failure.what();
    }
}

}  // namespace
