// The navigable catalogs: one table of operations on every implementation
// and wrapper, then what differs between them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/InterruptibleCatalog.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "storage/catalog/LegacyMemoryCatalog.h"
#include "storage/catalog/ReadOnlyCatalog.h"
#include "storage/catalog/ScopedCatalogDescent.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/core/util/AssertionRecorder.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/catalog/CatalogTestSupport.h"

namespace {

using namespace catalogtest;
using SynchronizationLegacy::ICatalog;
using LegacyCatalogPtr = SynchronizationLegacy::CatalogPtr;

void LegacyWrite(ICatalog& catalog, const std::string& name, const std::vector<uint8_t>& data) {
    const DataStreamPtr writer = SynchronizationLegacy::CreateFileWriterWithRetries(catalog, name, 0);
    SynchronizationLegacy::TransferWithRetries(std::make_shared<VectorReadStream>("s", data), writer,
                                               OptionalByteCount(), 0);
    SynchronizationLegacy::CloseStreamWithRetries(writer, 0);
}

std::string LegacyRead(ICatalog& catalog, const std::string& name) {
    std::vector<uint8_t> data;
    const DataStreamPtr reader = catalog.CreateFileReader(name);
    SynchronizationLegacy::PushTransferWithRetries(reader, std::make_shared<VectorWriteStream>("t", data),
                                                   OptionalByteCount(), 0);
    reader->Close();
    return std::string(data.begin(), data.end());
}

struct LegacySubject {
    std::string name;
    std::function<std::pair<std::shared_ptr<void>, std::pair<LegacyCatalogPtr, LegacyCatalogPtr>>()> make;
    bool readOnly = false;
};

std::pair<std::shared_ptr<void>, std::pair<LegacyCatalogPtr, LegacyCatalogPtr>> LegacyLocal() {
    auto folder = std::make_shared<TestFolder>();
    LegacyCatalogPtr catalog = std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(folder->Path());
    return {folder, {catalog, catalog}};
}

std::pair<std::shared_ptr<void>, std::pair<LegacyCatalogPtr, LegacyCatalogPtr>> LegacyMemory(bool shared) {
    LegacyCatalogPtr catalog = std::make_shared<SynchronizationLegacy::MemoryCatalog>("Behaviour", shared, 262144);
    return {nullptr, {catalog, catalog}};
}

template <typename Wrap>
std::pair<std::shared_ptr<void>, std::pair<LegacyCatalogPtr, LegacyCatalogPtr>> LegacyWrapped(
    std::pair<std::shared_ptr<void>, std::pair<LegacyCatalogPtr, LegacyCatalogPtr>> subject, const Wrap& wrap) {
    subject.second.second = wrap(subject.second.first);
    return subject;
}

class CountingLegacyHandler : public SynchronizationLegacy::ICatalogMethodHandler {
public:
    void BeforeMethod(SynchronizationLegacy::CatalogMethod) override {}
    void AfterMethod(SynchronizationLegacy::CatalogMethod) override {}
    void OnMethodFailed(SynchronizationLegacy::CatalogMethod) override {}
};

std::vector<LegacySubject> LegacySubjects() {
    return {
        {"Local", [] { return LegacyLocal(); }},
        {"MemoryPrivate", [] { return LegacyMemory(false); }},
        {"MemoryShared", [] { return LegacyMemory(true); }},
        {"ReadOnlyLocal",
         [] {
             return LegacyWrapped(LegacyLocal(), [](LegacyCatalogPtr inner) {
                 return std::make_shared<SynchronizationLegacy::ReadOnlyCatalog>(inner, false);
             });
         },
         true},
        {"MethodwiseMemory",
         [] {
             return LegacyWrapped(LegacyMemory(false), [](LegacyCatalogPtr inner) {
                 return std::make_shared<SynchronizationLegacy::MethodwiseCatalogDecorator>(
                     inner, std::make_shared<CountingLegacyHandler>());
             });
         }},
        {"InterruptibleLocal",
         [] {
             return LegacyWrapped(LegacyLocal(), [](LegacyCatalogPtr inner) {
                 return SynchronizationLegacy::InterruptibleCatalog::Create(inner, nullptr,
                                                                            std::weak_ptr<AbortRegistry>());
             });
         }},
    };
}

std::string LegacyOutcome(const std::function<std::string()>& step) {
    try {
        return step();
    } catch (const Exception& failure) {
        return "throws " + std::to_string(failure.Code());
    }
}

struct LegacyCase {
    const char* name;
    std::function<std::string(ICatalog&)> step;
    std::string expected;
    bool changes = false;
};

const std::vector<LegacyCase>& LegacyCases() {
    static const std::vector<LegacyCase> cases = {
        {"list the root", [](ICatalog& c) { return std::string(Names(c.List()).size() == 3 ? "3" : "?"); }, "3"},
        {"list a folder",
         [](ICatalog& c) {
             c.Descend("a", false);
             const auto names = Names(c.List());
             c.Ascend();
             return names.at(0) + names.at(1);
         },
         "b/f"},
        {"read in a folder",
         [](ICatalog& c) {
             SynchronizationLegacy::ScopedCatalogDescent descent(c, {"a", "b"}, false);
             return LegacyRead(c, "g");
         },
         "gamma"},
        {"info and tests",
         [](ICatalog& c) {
             FileInfo info;
             c.GetFileInfo("m", info);
             return info.GetName() + std::to_string(c.FileExists("a")) + std::to_string(c.FolderExists("none"));
         },
         "m10"},
        {"rename a file",
         [](ICatalog& c) {
             c.Descend("a", false);
             c.RenameFile("f", "h");
             const std::string text = LegacyRead(c, "h");
             c.Ascend();
             return text;
         },
         "alpha", true},
        {"rename a missing entry", [](ICatalog& c) { c.RenameFile("x", "y"); return std::string("ok"); },
         "throws 221", true},
        {"rename onto an existing folder",
         [](ICatalog& c) { c.RenameFolder("a", "empty", false); return std::string("ok"); }, "throws 226", true},
        {"remove a missing folder", [](ICatalog& c) { c.RemoveFolder("none"); return std::string("ok"); },
         "throws 221", true},
        {"remove a folder with content", [](ICatalog& c) { c.RemoveFolder("a"); return std::string("ok"); },
         "throws", true},
        {"remove the tree",
         [](ICatalog& c) {
             SynchronizationLegacy::RemoveFolderTreeWithRetries(c, "a", 0);
             return std::to_string(c.FolderExists("a"));
         },
         "0", true},
        {"overwrite a file",
         [](ICatalog& c) {
             SynchronizationLegacy::ScopedCatalogDescent descent(c, {"a"}, false);
             LegacyWrite(c, "f", Bytes("again"));
             return LegacyRead(c, "f") + std::to_string(Names(c.List()).size());
         },
         "again2", true},
        {"markers",
         [](ICatalog& c) {
             SynchronizationLegacy::CreateMarkerWithRetries(c, "n", 0);
             SynchronizationLegacy::RenameMarkerWithRetries(c, "n", "o", 0);
             return std::to_string(c.MarkerExists("n")) + std::to_string(c.MarkerExists("o"));
         },
         "01", true},
        {"clear the current folder",
         [](ICatalog& c) {
             c.Descend("a", false);
             SynchronizationLegacy::ClearCurrentFolderWithRetries(c, 0);
             const size_t left = c.List().size();
             c.Ascend();
             return std::to_string(left) + std::to_string(c.FolderExists("a"));
         },
         "01", true},
    };
    return cases;
}

class LegacyCatalogBehaviourTest : public ::testing::TestWithParam<LegacySubject> {};

TEST_P(LegacyCatalogBehaviourTest, TableOfOperations) {
    for (const LegacyCase& c : LegacyCases()) {
        auto subject = GetParam().make();
        ICatalog& fixture = *subject.second.first;
        {
            SynchronizationLegacy::ScopedCatalogDescent descent(fixture, {"a"}, true);
            LegacyWrite(fixture, "f", Bytes("alpha"));
            descent.DescendPath({"b"}, true);
            fixture.CreateFolder("unused");
            LegacyWrite(fixture, "g", Bytes("gamma"));
            fixture.RemoveFolder("unused");
        }
        fixture.CreateFolder("empty");
        fixture.CreateMarker("m");
        const std::string outcome = LegacyOutcome([&] { return c.step(*subject.second.second); });
        if (GetParam().readOnly && c.changes) {
            EXPECT_EQ(outcome, "throws 215") << GetParam().name << ": " << c.name;
        } else if (c.expected == "throws") {
            EXPECT_EQ(outcome.rfind("throws", 0), 0u) << GetParam().name << ": " << c.name << " gave " << outcome;
        } else {
            EXPECT_EQ(outcome, c.expected) << GetParam().name << ": " << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogs, LegacyCatalogBehaviourTest, ::testing::ValuesIn(LegacySubjects()),
                         [](const auto& info) { return info.param.name; });

TEST(LegacyMemoryCatalogTest, NamedTreesAndNavigation) {
    logtest::DefaultLoggerCapture log;
    {
        SynchronizationLegacy::MemoryCatalog first("A", true, 8);
        SynchronizationLegacy::MemoryCatalog second("A", true, 8);
        SynchronizationLegacy::MemoryCatalog other("B", true, 8);
        SynchronizationLegacy::MemoryCatalog alone("A", false, 8);
        first.CreateMarker("x");
        EXPECT_TRUE(second.MarkerExists("x"));
        EXPECT_FALSE(other.MarkerExists("x"));
        EXPECT_FALSE(alone.MarkerExists("x"));

        first.CreateMarker("B");
        first.CreateMarker("a");
        EXPECT_EQ(first.List().at(0).GetName(), "B");
        first.Descend("d", true);
        first.Ascend();
        try {
            first.Ascend();
            FAIL();
        } catch (const SynchronizationException& failure) {
            EXPECT_EQ(failure.Code(), 106);
            EXPECT_STREQ(failure.what(), "MemoryCatalog: cannot ascend beyond the root.");
        }
        try {
            first.Descend("x", true);
            FAIL();
        } catch (const SynchronizationException& failure) {
            EXPECT_STREQ(failure.what(), "MemoryCatalog: cannot descend to a file \"x\".");
        }
        first.RemoveFile("never");  // a missing name is no error
        first.RemoveFolder("x");    // removes the file of that name
        EXPECT_FALSE(first.FileExists("x"));
        try {
            first.RenameFile("a", "B");
            FAIL();
        } catch (const TargetResourceAlreadyExistsException& failure) {
            EXPECT_STREQ(failure.what(), "File/directory \"B\" already exists.");
        }
        first.RenameFolder("d", "B", true);
        FileInfo info;
        EXPECT_TRUE(first.GetFileInfo("B", info));
        EXPECT_TRUE(info.IsDirectory);
        SynchronizationLegacy::MemoryCatalogRegistry::Release("gone");
    }
    EXPECT_TRUE(log.Contains("MemoryCatalog: trying to release non-existent catalog gone"));
    SynchronizationLegacy::MemoryCatalog later("A", true, 8);
    EXPECT_TRUE(later.List().empty());
}

TEST(LegacyLocalCatalogTest, StaysBelowItsRoot) {
    TestFolder folder;
    SynchronizationLegacy::CrashProofLocalFileSystem catalog(folder.Path());
    AssertionRecorder assertions;
    catalog.Ascend();
    EXPECT_EQ(assertions.Reported(), std::vector<std::string>{"!\"Ascending from root level!\""});
    EXPECT_EQ(catalog.CurrentFolder().String(), folder.Path());
    for (const std::string name : {"..", "a/b", "a\\b", "", "."}) {
        EXPECT_THROW(catalog.Descend(name, false), GeneralSynchronizationException) << name;
        EXPECT_THROW(catalog.CreateFileWriter(name), GeneralSynchronizationException) << name;
    }
    catalog.Descend("x", false);
    catalog.Descend("y", false);
    catalog.Ascend();
    catalog.Ascend();
    EXPECT_EQ(catalog.CurrentFolder().String(), folder.Path());
}

TEST(LegacyLocalCatalogTest, AFailedTransferLeavesNoTemporaryFile) {
    TestFolder folder;
    SynchronizationLegacy::CrashProofLocalFileSystem catalog(folder.Path());
    LegacyWrite(catalog, "f", Bytes("old"));
    class Failing : public VectorReadStream {
    public:
        using VectorReadStream::VectorReadStream;
        int64_t Transfer(ITransferCallback&, OptionalByteCount) override { throw Exception("broken", 101); }
    };
    const std::vector<uint8_t> none;
    const DataStreamPtr writer = catalog.CreateFileWriter("f");
    EXPECT_THROW(SynchronizationLegacy::TransferWithRetries(std::make_shared<Failing>("s", none), writer,
                                                            OptionalByteCount(), 0),
                 Exception);
    writer->Close();
    EXPECT_EQ(Names(catalog.List()), std::vector<std::string>{"f"});
    EXPECT_EQ(LegacyRead(catalog, "f"), "old");
}

TEST(ScopedCatalogDescentTest, AFailedAscentIsLoggedWithItsGeneration) {
    class FailingSecondAscent : public SynchronizationLegacy::MemoryCatalog {
    public:
        FailingSecondAscent() : MemoryCatalog("scoped", false, 8) {}
        void Ascend() override {
            if (++ascents == 2) throw Exception("refused", 101);
            MemoryCatalog::Ascend();
        }
        int ascents = 0;
    } catalog;
    logtest::DefaultLoggerCapture log;
    {
        SynchronizationLegacy::ScopedCatalogDescent descent(catalog, {"a", "b", "c"}, true);
    }
    EXPECT_EQ(log.Texts(), std::vector<std::string>{
                               "[ScopedCatalogDescent] Failed to ascend from generation 2. Error: refused"});
}

}  // namespace
