#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "storage/cabinets/CabinetValidatingCatalog.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/MethodwiseCatalogDecorator.h"
#include "storage/catalog/RefusedEntriesException.h"
#include "storage/sync/CatalogSynchronizer.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/webdav/WebDavTestSupport.h"
#include "tests/support/TextFile.h"
#include "tests/support/ThreadWaits.h"
#include "tests/support/flushes/FlushRecorder.h"

namespace {

namespace fs = std::filesystem;
using webdavtest::SharedNginx;

// A factory over a function.
class FunctionCatalogFactory : public ICatalogFactory {
public:
    explicit FunctionCatalogFactory(std::function<CatalogPtr()> make) : m_make(std::move(make)) {}
    CatalogPtr CreateCatalog(const std::string&) override { return m_make(); }

private:
    std::function<CatalogPtr()> m_make;
};

CatalogFactoryPtr LocalFactory(const std::string& root) {
    return std::make_shared<FunctionCatalogFactory>(
        [root] { return std::make_shared<CrashProofLocalFileSystem>(SharedPath(root)); });
}

CatalogFactoryPtr WebDavFactory(const std::string& base) {
    return std::make_shared<FunctionCatalogFactory>([base] { return webdavtest::MakeWebDav({base}).catalog; });
}

void Put(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Every file below the folder with its content, and every folder as "name/".
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> tree;
    if (!fs::exists(root)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        tree[entry.is_directory() ? relative + "/" : relative] =
            entry.is_directory() ? "" : testsupport::ReadTextFile(entry.path().string());
    }
    return tree;
}

void MakeSourceTree(const std::string& root, int files) {
    for (int i = 0; i < files; ++i) {
        Put(root + "/d" + std::to_string(i % 5) + "/sub/f" + std::to_string(i) + ".bin",
            std::string(static_cast<size_t>(100 + i * 37), static_cast<char>('a' + i % 26)));
    }
    Put(root + "/top.txt", "top");
    Put(root + "/empty.txt", "");
    fs::create_directories(root + "/emptydir");
}

TEST(CatalogSynchronizerTest, LocalToLocalWithRulesAtOneAndFourThreads) {
    for (uint64_t threads : {1u, 4u}) {
        testsupport::TempFolder source, destination;
        MakeSourceTree(source.Path(), 40);
        Put(destination / "stale.txt", "gone soon");
        Put(destination / "keep.me", "kept by rule");
        Put(destination / "top.txt", "other size");   // copied anew
        Put(destination / "d0/sub/f0.bin/x", "a folder where a file belongs");
        Put(destination / "d1/sub/f1.bin", std::string(137, 'b'));  // same size: up to date
        Put(source / "skip.tmp", "never copied");
        auto synchronizer = CreateCatalogSynchronizer(LocalFactory(source.Path()), LocalFactory(destination.Path()));
        synchronizer->AddPolicy(SyncPolicy::DoNotDelete, R"(.*\.me)");
        synchronizer->AddRule(SyncPolicy::DoNotCopyFile, R"(.*\.tmp)");
        synchronizer->Start(threads);
        EXPECT_EQ(synchronizer->Wait(), ICatalogSynchronizer::Status::Finished) << synchronizer->GetErrorMessage();

        std::map<std::string, std::string> expected = Tree(source.Path());
        expected.erase("skip.tmp");
        expected.erase("emptydir/");  // empty source folders are not made
        expected["keep.me"] = "kept by rule";
        expected["d1/sub/f1.bin"] = std::string(137, 'b');
        EXPECT_EQ(Tree(destination.Path()), expected) << threads;
        const auto report = synchronizer->GetReport();
        EXPECT_EQ(report.TotalItemsCount, 42u);
        EXPECT_EQ(report.ProcessedItemsCount, 42u);
        EXPECT_EQ(report.TotalSize, report.ProcessedSize);
    }
}

TEST(CatalogSynchronizerTest, NginxToLocalMatchesTheServerTree) {
    const std::string folder = SharedNginx::FreshFolder("files");
    const std::string served = SharedNginx::Root() + folder;
    MakeSourceTree(served, 60);
    Put(served + "/odd name+plus.txt", "odd");
    const std::string base = webdavtest::HttpBase(folder);
    for (uint64_t threads : {1u, 4u}) {
        testsupport::TempFolder destination;
        auto synchronizer = CreateCatalogSynchronizer(WebDavFactory(base), LocalFactory(destination.Path()));
        synchronizer->Run(threads);
        EXPECT_EQ(synchronizer->GetStatus(), ICatalogSynchronizer::Status::Finished) << synchronizer->GetErrorMessage();
        std::map<std::string, std::string> expected = Tree(served);
        expected.erase("emptydir/");
        EXPECT_EQ(Tree(destination.Path()), expected) << threads;
    }
    // And back: local to nginx through the WebDAV writer.
    testsupport::TempFolder local;
    MakeSourceTree(local.Path(), 10);
    const std::string upFolder = SharedNginx::FreshFolder("files");
    auto up = CreateCatalogSynchronizer(LocalFactory(local.Path()), WebDavFactory(webdavtest::HttpBase(upFolder)));
    up->Run(2);
    EXPECT_EQ(up->GetStatus(), ICatalogSynchronizer::Status::Finished) << up->GetErrorMessage();
    std::map<std::string, std::string> expected = Tree(local.Path());
    expected.erase("emptydir/");
    EXPECT_EQ(Tree(SharedNginx::Root() + upFolder), expected);
}

// Reads through an inner catalog; calls a hook before each reader is made.
class HookedCatalog : public CrashProofLocalFileSystem {
public:
    HookedCatalog(const std::string& root, std::function<void(const SharedPath&)> hook)
        : CrashProofLocalFileSystem(SharedPath(root)), m_hook(std::move(hook)) {}
    DataStreamPtr CreateFileReader(const SharedPath& path) override {
        m_hook(path);
        return CrashProofLocalFileSystem::CreateFileReader(path);
    }

private:
    std::function<void(const SharedPath&)> m_hook;
};

TEST(CatalogSynchronizerTest, StopLeavesNoHalfFileAndASecondRunCompletes) {
    testsupport::TempFolder source, destination;
    MakeSourceTree(source.Path(), 50);
    std::shared_ptr<CatalogSynchronizer> synchronizer;
    int opened = 0;
    auto hooked = std::make_shared<HookedCatalog>(source.Path(), [&](const SharedPath&) {
        if (++opened == 10) synchronizer->Stop();
    });
    synchronizer = CreateCatalogSynchronizer(hooked, std::make_shared<CrashProofLocalFileSystem>(SharedPath(destination.Path())));
    synchronizer->Run(1);
    EXPECT_EQ(synchronizer->GetStatus(), ICatalogSynchronizer::Status::Interrupted);
    const std::map<std::string, std::string> sourceTree = Tree(source.Path());
    const std::map<std::string, std::string> partial = Tree(destination.Path());
    EXPECT_LT(partial.size(), sourceTree.size());
    for (const auto& [name, content] : partial) {
        EXPECT_EQ(sourceTree.count(name), 1u) << "stray entry " << name;
        if (sourceTree.count(name)) {
            EXPECT_EQ(content, sourceTree.at(name)) << name;
        }
    }
    // The same object runs again and completes the copy.
    synchronizer->Run(1);
    EXPECT_EQ(synchronizer->GetStatus(), ICatalogSynchronizer::Status::Finished) << synchronizer->GetErrorMessage();
    std::map<std::string, std::string> expected = sourceTree;
    expected.erase("emptydir/");
    EXPECT_EQ(Tree(destination.Path()), expected);
}

// A file that turns out shorter than its listing (here cut after the scan)
// fails, and nothing of it is stored under its name; the others copy. Both
// ways a source copies into the writer see the check: the plain catalog's
// own copy, and the cabinet-validating one that hands the bytes on as they
// pass (as the account copy reads its nodes).
TEST(CatalogSynchronizerTest, AFileShorterThanListedFailsAndIsNotStored) {
    const std::vector<std::pair<std::string, std::function<CatalogPtr(CatalogPtr)>>> sources = {
        {"plain", [](CatalogPtr plain) { return plain; }},
        {"validating", [](CatalogPtr plain) { return std::make_shared<CabinetValidatingCatalog>(plain, 1); }},
    };
    for (const auto& [kind, wrap] : sources) {
        SCOPED_TRACE(kind);
        testsupport::TempFolder source, destination;
        MakeSourceTree(source.Path(), 10);
        const std::string cut = source / "d3/sub/f3.bin";
        auto hooked = std::make_shared<HookedCatalog>(source.Path(), [&](const SharedPath& path) {
            if (path.Leaf() == "f3.bin") fs::resize_file(cut, 6);
        });
        auto synchronizer = CreateCatalogSynchronizer(
            wrap(hooked), std::make_shared<CrashProofLocalFileSystem>(SharedPath(destination.Path())));
        synchronizer->AddPolicy(SyncPolicy::IgnoreFailure, ".+");
        synchronizer->Run(1);
        EXPECT_EQ(synchronizer->GetStatus(), ICatalogSynchronizer::Status::Failed);
        EXPECT_EQ(synchronizer->GetErrorMessage(),
                  "Failed to process \"f3.bin\":Failed to download file : d3/sub/f3.bin brings only 6 of the 211 "
                  "bytes listed for it");
        EXPECT_FALSE(fs::exists(destination / "d3/sub/f3.bin"));
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(destination / "d3/sub")) {
            left.push_back(entry.path().filename());
        }
        EXPECT_EQ(left, std::vector<std::string>{"f8.bin"});  // no temporary either
        EXPECT_EQ(testsupport::ReadTextFile(destination / "d4/sub/f9.bin"),
                  testsupport::ReadTextFile(source / "d4/sub/f9.bin"));
        const ICatalogSynchronizer::Report report = synchronizer->GetReport();
        EXPECT_EQ(report.ProcessedItemsCount + 1, report.TotalItemsCount);
    }
}

// Hears, at each file counted as copied, how many files are durable by the
// flushes the kernel was really asked for: the data of the file's temporary,
// then (after its rename) the folder.
class DurabilityWatch : public ISynchronizationNotifiee {
public:
    DurabilityWatch(const testsupport::FlushRecorder& flushes, std::string folder)
        : m_flushes(flushes), m_folder(std::move(folder)) {}

    void OnScanningStarted() override {}
    void OnSynchronizationStarted(const ICatalogSynchronizer::Report&) override {}
    void OnUpdate(const ICatalogSynchronizer::Report& report) override {
        if (report.ProcessedItemsCount <= counted) return;
        counted = report.ProcessedItemsCount;
        const size_t durable = DurableFiles();
        if (counted > durable) early.push_back(std::to_string(counted) + " counted, " + std::to_string(durable) + " durable");
    }
    void OnFinished() override {}
    void OnFailed(const std::string&) override {}
    void OnInterrupted() override {}

    uint64_t counted = 0;
    std::vector<std::string> early;

private:
    // Files under their names whose data was flushed before a flush of the folder.
    size_t DurableFiles() const {
        const std::vector<std::string> paths = m_flushes.FlushedPaths();
        size_t durable = 0;
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            const std::string name = entry.path().filename();
            if (name[0] == '~') continue;
            const auto data = std::find_if(paths.begin(), paths.end(), [&](const std::string& path) {
                return path.rfind(m_folder + "/~" + name + ".", 0) == 0;
            });
            if (data != paths.end() && std::find(data, paths.end(), m_folder) != paths.end()) ++durable;
        }
        return durable;
    }

    const testsupport::FlushRecorder& m_flushes;
    std::string m_folder;
};

// Writers closed aside: a file's flushes run while the next files download,
// the files closed together share one flush of their folder, and no file
// counts as copied before its data and its folder are flushed. The first
// data flush waits (up to a hang guard) until the last file is being read:
// with the flushes in the download's path it would wait in vain.
TEST(CatalogSynchronizerTest, WritersClosedAsideFlushWhileTheNextFilesDownload) {
    testsupport::TempFolder source, destination;
    constexpr int kFiles = 6;
    for (int i = 0; i < kFiles; ++i) {
        Put(source / ("d/f" + std::to_string(i) + ".bin"), std::string(size_t(1000 + i), char('a' + i)));
    }
    std::mutex lock;
    std::condition_variable changed;
    bool lastRead = false;
    auto hooked = std::make_shared<HookedCatalog>(source.Path(), [&](const SharedPath& path) {
        if (path.Leaf() != "f" + std::to_string(kFiles - 1) + ".bin") return;
        std::lock_guard<std::mutex> locked(lock);
        lastRead = true;
        changed.notify_all();
    });
    bool firstDataFlush = true;
    bool overlapped = false;
    const std::string folder = fs::canonical(destination.Path()).string() + "/d";
    testsupport::FlushRecorder flushes;
    flushes.BeforeEachFlush([&](const std::string& path) {
        if (path.rfind(folder + "/~f", 0) != 0) return;
        std::unique_lock<std::mutex> locked(lock);
        if (!std::exchange(firstDataFlush, false)) return;
        overlapped = changed.wait_for(locked, std::chrono::seconds(60), [&] { return lastRead; });
    });
    auto watch = std::make_shared<DurabilityWatch>(flushes, folder);
    auto synchronizer = CreateCatalogSynchronizer(
        hooked, std::make_shared<CrashProofLocalFileSystem>(SharedPath(destination.Path())));
    synchronizer->CloseWritersAside();
    synchronizer->Run(watch, 1);
    flushes.BeforeEachFlush(nullptr);

    EXPECT_EQ(synchronizer->GetStatus(), ICatalogSynchronizer::Status::Finished) << synchronizer->GetErrorMessage();
    std::map<std::string, std::string> expected = Tree(source.Path());
    EXPECT_EQ(Tree(destination.Path()), expected);
    EXPECT_TRUE(overlapped) << "the next files were not read while the first was flushed";
    EXPECT_EQ(watch->counted, uint64_t(kFiles));
    EXPECT_EQ(watch->early, std::vector<std::string>{});
    const std::vector<std::string> paths = flushes.FlushedPaths();
    const auto folderFlushes = std::count(paths.begin(), paths.end(), folder);
    EXPECT_GE(folderFlushes, 1);
    EXPECT_LT(folderFlushes, kFiles) << "one folder flush a file";
}

// A one-thread copy of the files f01.bin, f02.bin, ... of folder "d" with
// its writers closed aside, whose first data flush the closing thread holds
// until Release. The second file is read only once that flush has begun,
// so the flush holds the first file alone; `atRead` runs on the copying
// thread as the n-th file is about to be read. The test learns when the
// copying thread has come to a wait through WaitUntilCopyingThreadWaits.
class HeldFirstFlush {
public:
    HeldFirstFlush(const testsupport::TempFolder& source, const testsupport::TempFolder& destination, int files,
                   std::function<void(int read, const SharedPath& path)> atRead)
        : m_folder(fs::canonical(destination.Path()).string() + "/d"), m_atRead(std::move(atRead)) {
        for (int i = 1; i <= files; ++i) Put(source / ("d/" + Name(i)), std::string(size_t(10 + i), char('a' + i)));
        auto hooked = std::make_shared<HookedCatalog>(source.Path(), [this](const SharedPath& path) { OnRead(path); });
        m_flushes.BeforeEachFlush([this](const std::string& path) { OnFlush(path); });
        synchronizer =
            CreateCatalogSynchronizer(hooked, std::make_shared<CrashProofLocalFileSystem>(SharedPath(destination.Path())));
        synchronizer->CloseWritersAside();
    }
    ~HeldFirstFlush() {
        Release();
        synchronizer->Wait();
        m_flushes.BeforeEachFlush(nullptr);
    }

    static std::string Name(int i) { return std::string("f") + (i < 10 ? "0" : "") + std::to_string(i) + ".bin"; }
    const std::string& Folder() const { return m_folder; }

    // True once the first flush is held and `reads` files were read.
    bool WaitUntilHeldAfter(int reads) {
        std::unique_lock<std::mutex> locked(m_lock);
        return m_changed.wait_for(locked, std::chrono::seconds(60), [&] { return m_held && m_reads >= reads; });
    }
    bool WaitUntilCopyingThreadWaits() { return testsupport::WaitUntilThreadWaitsIn(m_copying, {SYS_futex}); }
    int Reads() {
        std::lock_guard<std::mutex> locked(m_lock);
        return m_reads;
    }
    void Release() {
        std::lock_guard<std::mutex> locked(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    // The writers open now: the temporaries in the folder.
    size_t Temporaries() const {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(m_folder)) count += entry.path().filename().string()[0] == '~';
        return count;
    }
    // The files each batch of closes flushed: the data flushes between two
    // flushes of the folder.
    std::vector<size_t> Batches() const {
        std::vector<size_t> batches(1, 0);
        for (const std::string& path : m_flushes.FlushedPaths()) {
            if (path.rfind(m_folder + "/~", 0) == 0) ++batches.back();
            if (path == m_folder) batches.push_back(0);
        }
        if (batches.back() == 0) batches.pop_back();
        return batches;
    }

    std::shared_ptr<CatalogSynchronizer> synchronizer;

private:
    void OnRead(const SharedPath& path) {
        m_copying = testsupport::CurrentThreadId();
        int read = 0;
        {
            std::unique_lock<std::mutex> locked(m_lock);
            read = ++m_reads;
            m_changed.notify_all();
            if (read == 2) m_changed.wait_for(locked, std::chrono::seconds(60), [&] { return m_held; });
        }
        if (m_atRead) m_atRead(read, path);
    }
    void OnFlush(const std::string& path) {
        if (path.rfind(m_folder + "/~", 0) != 0) return;
        std::unique_lock<std::mutex> locked(m_lock);
        if (std::exchange(m_held, true)) return;
        m_changed.notify_all();
        m_changed.wait_for(locked, std::chrono::seconds(60), [&] { return m_released; });
    }

    std::string m_folder;
    std::function<void(int, const SharedPath&)> m_atRead;
    testsupport::FlushRecorder m_flushes;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_reads = 0;
    bool m_held = false;
    bool m_released = false;
    std::atomic<pid_t> m_copying{0};
};

// While the closing thread flushes the first file, the copy goes on only
// until 8 writers wait beside it: then the copying thread waits for room
// with the next file's writer, however many files are left, and no batch
// of closes holds more than 8.
TEST(CatalogSynchronizerTest, AtMostEightWritersWaitForAHeldFlush) {
    constexpr int kFiles = 20;
    testsupport::TempFolder source, destination;
    HeldFirstFlush copy(source, destination, kFiles, {});
    copy.synchronizer->Start(1);
    ASSERT_TRUE(copy.WaitUntilHeldAfter(2));
    EXPECT_TRUE(copy.WaitUntilCopyingThreadWaits());
    // The file being flushed, the 8 waiting and the one waiting for room.
    EXPECT_EQ(copy.Reads(), 10);
    EXPECT_EQ(copy.Temporaries(), 10u);
    copy.Release();

    EXPECT_EQ(copy.synchronizer->Wait(), ICatalogSynchronizer::Status::Finished)
        << copy.synchronizer->GetErrorMessage();
    EXPECT_EQ(Tree(destination.Path()), Tree(source.Path()));
    EXPECT_EQ(copy.synchronizer->GetReport().ProcessedItemsCount, uint64_t(kFiles));
    const std::vector<size_t> batches = copy.Batches();
    EXPECT_EQ(std::accumulate(batches.begin(), batches.end(), size_t(0)), size_t(kFiles));
    EXPECT_LE(*std::max_element(batches.begin(), batches.end()), 8u) << ::testing::PrintToString(batches);
}

// A copy that stops, or fails, while the closing thread holds writers still
// closes every writer handed over before it ends: each of those files is
// under its final name and counted; the file whose copy ended the run
// leaves nothing.
TEST(CatalogSynchronizerTest, WritersHandedOverAreClosedWhenTheCopyStopsOrFails) {
    constexpr int kFiles = 8;
    constexpr int kEnding = 6;  // the file whose read stops or fails the copy
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failed" : "stopped");
        testsupport::TempFolder source, destination;
        std::shared_ptr<CatalogSynchronizer> running;
        HeldFirstFlush copy(source, destination, kFiles, [&](int read, const SharedPath& path) {
            if (read != kEnding) return;
            if (fail) throw Exception("Refused " + path.Leaf(), 101);
            running->Stop();
        });
        running = copy.synchronizer;
        copy.synchronizer->Start(1);
        ASSERT_TRUE(copy.WaitUntilHeldAfter(kEnding));
        // The copy has ended and waits for the closing thread to finish.
        EXPECT_TRUE(copy.WaitUntilCopyingThreadWaits());
        copy.Release();

        EXPECT_EQ(copy.synchronizer->Wait(),
                  fail ? ICatalogSynchronizer::Status::Failed : ICatalogSynchronizer::Status::Interrupted);
        std::map<std::string, std::string> expected;
        for (int i = 1; i < kEnding; ++i) {
            expected["d/" + HeldFirstFlush::Name(i)] = testsupport::ReadTextFile(source / ("d/" + HeldFirstFlush::Name(i)));
        }
        expected["d/"] = "";
        EXPECT_EQ(Tree(destination.Path()), expected);
        EXPECT_EQ(copy.synchronizer->GetReport().ProcessedItemsCount, uint64_t(kEnding - 1));
    }
}

// f3 and f7 fail with the code given; every other file copies.
std::shared_ptr<CatalogSynchronizer> RefusingSynchronizer(const std::string& source, const std::string& destination,
                                                          int32_t code, uint64_t threads) {
    const auto refusing = [source, code] {
        return std::make_shared<HookedCatalog>(source, [code](const SharedPath& path) {
            if (path.Leaf() == "f3.bin" || path.Leaf() == "f7.bin") throw Exception("Refused " + path.Leaf(), code);
        });
    };
    if (threads == 1) {
        return CreateCatalogSynchronizer(refusing(), std::make_shared<CrashProofLocalFileSystem>(SharedPath(destination)));
    }
    return CreateCatalogSynchronizer(std::make_shared<FunctionCatalogFactory>(refusing), LocalFactory(destination));
}

TEST(CatalogSynchronizerTest, FailedFilesEndTheRunUnlessARulePassesOverThem) {
    for (bool ignore : {false, true}) {
        testsupport::TempFolder source, destination;
        MakeSourceTree(source.Path(), 10);
        auto synchronizer = RefusingSynchronizer(source.Path(), destination.Path(), 101, 1);
        if (ignore) synchronizer->AddPolicy(SyncPolicy::IgnoreFailure, ".+");
        synchronizer->Run(1);
        EXPECT_EQ(synchronizer->GetStatus(), ICatalogSynchronizer::Status::Failed);
        // Passed over, the item's own text stays; otherwise the run ends with the failure's text.
        EXPECT_EQ(synchronizer->GetErrorMessage(), ignore ? "Failed to process \"f3.bin\":Refused f3.bin" : "Refused f7.bin");
        EXPECT_FALSE(fs::exists(destination / "d3/sub/f3.bin"));
        EXPECT_EQ(fs::exists(destination / "d4/sub/f9.bin"), ignore);
    }
}

// Lists the root as a node would whose listing names two entries that
// cannot be taken as they are: a file and a folder.
class RefusingListingCatalog : public CrashProofLocalFileSystem {
public:
    using CrashProofLocalFileSystem::CrashProofLocalFileSystem;
    std::vector<FileInfo> List(const SharedPath& folder) override {
        std::vector<FileInfo> entries = CrashProofLocalFileSystem::List(folder);
        if (!folder.Empty()) return entries;
        RefusedEntriesException::Refused file{"lf\nx.dat", "lf?x.dat", "refused entry name \"lf?x.dat\"",
                                              false, 7};
        RefusedEntriesException::Refused directory{"esc\x1b", "esc?", "refused entry name \"esc?\"", true, 0};
        throw RefusedEntriesException("Invalid listing: refused entry name \"lf?x.dat\"", 224,
                                      std::move(entries), {file, directory});
    }
};

// An entry whose listed name is refused fails alone: its siblings are
// copied, it counts as not copied, and the destination's entry of that name
// stays, since the source does list it. Without a rule that passes over
// failures the run ends before anything at the destination is removed.
TEST(CatalogSynchronizerTest, AnEntryWithARefusedNameFailsAlone) {
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        testsupport::TempFolder source, destination;
        Put(source / "good.dat", "ok");
        Put(source / "d/inner.dat", "in");
        Put(destination / "lf\nx.dat", "kept");
        Put(destination / "stale.txt", "gone when the run goes on");
        auto synchronizer = CreateCatalogSynchronizer(
            std::make_shared<RefusingListingCatalog>(SharedPath(source.Path().string())),
            std::make_shared<CrashProofLocalFileSystem>(SharedPath(destination.Path().string())));
        if (ignore) synchronizer->AddPolicy(SyncPolicy::IgnoreFailure, ".+");
        synchronizer->Run(1);
        EXPECT_EQ(synchronizer->GetStatus(), ICatalogSynchronizer::Status::Failed);
        std::map<std::string, std::string> expected = {{"lf\nx.dat", "kept"}};
        if (ignore) {
            expected.insert({{"good.dat", "ok"}, {"d/", ""}, {"d/inner.dat", "in"}});
            EXPECT_EQ(synchronizer->GetErrorMessage(),
                      "Failed to process \"esc?\":refused entry name \"esc?\"");
            const ICatalogSynchronizer::Report report = synchronizer->GetReport();
            EXPECT_EQ(report.TotalItemsCount, 3u);
            EXPECT_EQ(report.ProcessedItemsCount, 2u);
        } else {
            expected["stale.txt"] = "gone when the run goes on";
            EXPECT_EQ(synchronizer->GetErrorMessage(), "Invalid listing: refused entry name \"lf?x.dat\"");
        }
        EXPECT_EQ(Tree(destination.Path()), expected);
    }
}

// A damaged block (513) or a refused cabinet (519) never stops the copy of
// the others, rule or no rule: each copy loop counts them and fails at its
// end with 519 and its own count.
TEST(CatalogSynchronizerTest, InvalidCabinetsAreCountedAndFailTheLoopAtItsEnd) {
    struct Case {
        int32_t code;
        bool ignore;
        uint64_t threads;
    };
    for (const Case& c : {Case{519, false, 1}, Case{513, false, 1}, Case{519, true, 1}, Case{513, false, 3}}) {
        SCOPED_TRACE(testing::Message() << c.code << " ignore " << c.ignore << " threads " << c.threads);
        testsupport::TempFolder source, destination;
        MakeSourceTree(source.Path(), 10);
        auto synchronizer = RefusingSynchronizer(source.Path(), destination.Path(), c.code, c.threads);
        if (c.ignore) synchronizer->AddPolicy(SyncPolicy::IgnoreFailure, ".+");
        std::vector<std::string> failures;
        class Failures : public ISynchronizationNotifiee {
        public:
            explicit Failures(std::vector<std::string>& texts) : m_texts(texts) {}
            void OnScanningStarted() override {}
            void OnSynchronizationStarted(const ICatalogSynchronizer::Report&) override {}
            void OnUpdate(const ICatalogSynchronizer::Report&) override {}
            void OnFinished() override {}
            void OnFailed(const std::string& text) override { m_texts.push_back(text); }
            void OnInterrupted() override {}

        private:
            std::vector<std::string>& m_texts;
        };
        synchronizer->Run(std::make_shared<Failures>(failures), c.threads);
        EXPECT_EQ(synchronizer->GetStatus(), ICatalogSynchronizer::Status::Failed);
        std::map<std::string, std::string> expected = Tree(source.Path());
        expected.erase("emptydir/");
        expected.erase("d3/sub/f3.bin");
        expected.erase("d2/sub/f7.bin");
        EXPECT_EQ(Tree(destination.Path()), expected);
        // One failure a loop that met them, each with the count of that loop.
        uint64_t counted = 0;
        for (const std::string& text : failures) {
            const std::string prefix = "Synchronization failed, invalid cabinets count: ";
            ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
            counted += std::stoull(text.substr(prefix.size()));
        }
        EXPECT_EQ(counted, 2u);
        if (c.threads == 1) {
            EXPECT_EQ(failures, std::vector<std::string>{"Synchronization failed, invalid cabinets count: 2"});
        }
        EXPECT_EQ(synchronizer->GetErrorMessage().rfind("Synchronization failed, invalid cabinets count: ", 0), 0u);
        // Not copied, so not done: the counters say what is missing.
        const auto report = synchronizer->GetReport();
        EXPECT_EQ(report.ProcessedItemsCount + 2, report.TotalItemsCount);
    }
}

TEST(CatalogSynchronizerTest, CatalogsOrFactoriesAsTheThreadCountNeeds) {
    testsupport::TempFolder a, b;
    auto withCatalogs = CreateCatalogSynchronizer(std::make_shared<CrashProofLocalFileSystem>(SharedPath(a.Path())),
                                                  std::make_shared<CrashProofLocalFileSystem>(SharedPath(b.Path())));
    EXPECT_EQ(withCatalogs->Wait(), ICatalogSynchronizer::Status::NotStarted);
    try {
        withCatalogs->Run(2);
        ADD_FAILURE();
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 105);
        EXPECT_STREQ(failure.what(), "Multi-threaded synchronization requires valid catalog factories.");
    }
    withCatalogs->Run(1);
    EXPECT_EQ(withCatalogs->Wait(), ICatalogSynchronizer::Status::Finished);
}

}  // namespace

namespace {

TEST(CatalogSynchronizerTest, TraversalNamesFromAServerNeverReachTheDisk) {
    webdavtest::ScriptedWebDavPeer peer;
    testsupport::TempFolder outer;
    const std::string destination = outer / "a/b";
    fs::create_directories(destination);
    auto synchronizer = CreateCatalogSynchronizer(WebDavFactory(peer.Url("/evil")), LocalFactory(destination));
    synchronizer->Run(1);
    EXPECT_EQ(synchronizer->GetStatus(), ICatalogSynchronizer::Status::Failed);
    EXPECT_NE(synchronizer->GetErrorMessage().find("refused entry name"), std::string::npos)
        << synchronizer->GetErrorMessage();
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(outer.Path())) written.push_back(entry.path().string());
    EXPECT_EQ(written, (std::vector<std::string>{outer / "a", outer / "a/b"}));
}

}  // namespace

namespace {

TEST(CatalogSynchronizerTest, RefusedCredentialsEndTheRunInsteadOfRetryingForever) {
    const std::string folder = SharedNginx::FreshFolder("secure");
    testsupport::TempFolder destination;
    auto synchronizer =
        CreateCatalogSynchronizer(WebDavFactory(webdavtest::HttpBase(folder)), LocalFactory(destination.Path()));
    synchronizer->Start(1);
    EXPECT_EQ(synchronizer->Wait(), ICatalogSynchronizer::Status::Failed);
    EXPECT_NE(synchronizer->GetErrorMessage().find("(401)"), std::string::npos) << synchronizer->GetErrorMessage();
}

}  // namespace

namespace {

// Supplies its bytes slowly and asks the synchronizer to stop half-way.
class StoppingCatalog : public CrashProofLocalFileSystem {
public:
    StoppingCatalog(const std::string& root, std::function<void()> stop)
        : CrashProofLocalFileSystem(SharedPath(root)), m_stop(std::move(stop)) {}
    DataStreamPtr CreateFileReader(const SharedPath& path) override {
        if (path.Leaf() == "huge.bin") m_stop();
        return CrashProofLocalFileSystem::CreateFileReader(path);
    }

private:
    std::function<void()> m_stop;
};

TEST(CatalogSynchronizerTest, StopInsideAFileLeavesNothingUnderItsName) {
    testsupport::TempFolder source, destination;
    Put(source / "huge.bin", std::string(3 * 1024 * 1024, 'h'));
    Put(destination / "huge.bin", "old");
    std::shared_ptr<CatalogSynchronizer> synchronizer;
    auto stopping = std::make_shared<StoppingCatalog>(source.Path(), [&] { synchronizer->Stop(); });
    synchronizer =
        CreateCatalogSynchronizer(stopping, std::make_shared<CrashProofLocalFileSystem>(SharedPath(destination.Path())));
    synchronizer->Run(1);
    EXPECT_EQ(synchronizer->GetStatus(), ICatalogSynchronizer::Status::Interrupted);
    // The stale file was removed by the scan; the copy never shows a part of the new one.
    EXPECT_FALSE(fs::exists(destination / "huge.bin"));
    EXPECT_TRUE(Tree(destination.Path()).empty()) << Tree(destination.Path()).begin()->first;
}

}  // namespace
