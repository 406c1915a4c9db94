/*
 * Defines a table of legacy catalog operations with their expected outcomes, and a runner that
 * applies each row to a newly made subject. For each row, the runner builds a fixture through the
 * first catalog: a/f holding "alpha", a/b/g holding "gamma", an empty folder and the marker m at
 * the root. It then runs the step on the second catalog, which may wrap the first. LegacyOutcome
 * turns a thrown Exception into "throws <code>", so every outcome is compared as a string. Rows
 * marked as changing are expected to give "throws 215" on read-only subjects, and the expected
 * value "throws" accepts any code.
 */
#pragma once

// One table of operations and outcomes that every navigable catalog must
// give, whatever it is stored on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/ScopedCatalogDescent.h"
#include "tests/storage/catalog/CatalogTestSupport.h"

namespace catalogtest {

using LegacyCatalog = SynchronizationLegacy::ICatalog;

// Closing is part of the write: the cases read or list the file right after this returns and
// expect the new contents to be there.
inline void LegacyWrite(LegacyCatalog& catalog, const std::string& name, const std::vector<uint8_t>& data) {
    const DataStreamPtr writer = SynchronizationLegacy::CreateFileWriterWithRetries(catalog, name, 0);
    SynchronizationLegacy::TransferWithRetries(std::make_shared<VectorReadStream>("s", data), writer,
                                               OptionalByteCount(), 0);
    SynchronizationLegacy::CloseStreamWithRetries(writer, 0);
}

inline std::string LegacyRead(LegacyCatalog& catalog, const std::string& name) {
    std::vector<uint8_t> data;
    const DataStreamPtr reader = catalog.CreateFileReader(name);
    SynchronizationLegacy::PushTransferWithRetries(reader, std::make_shared<VectorWriteStream>("t", data),
                                                   OptionalByteCount(), 0);
    reader->Close();
    return std::string(data.begin(), data.end());
}

// Only Exception is caught; anything else, such as std::out_of_range from names.at, escapes and
// fails the test instead of becoming an outcome.
inline std::string LegacyOutcome(const std::function<std::string()>& step) {
    try {
        return step();
    } catch (const Exception& failure) {
        return "throws " + std::to_string(failure.Code());
    }
}

// The changes flag marks a step that alters the catalog; on read-only subjects the runner replaces
// the row's expected value with "throws 215".
struct LegacyCase {
    const char* name;
    std::function<std::string(LegacyCatalog&)> step;
    std::string expected;
    bool changes = false;
};

// Built once as a function-local static, so every subject runs the same rows in the same order.
inline const std::vector<LegacyCase>& LegacyCases() {
    static const std::vector<LegacyCase> cases = {
        {"list the root", [](LegacyCatalog& c) { return std::string(Names(c.List()).size() == 3 ? "3" : "?"); }, "3"},
        {"list a folder",
         [](LegacyCatalog& c) {
             // Folder a holds b and f, so the step joins the first two listed names; Ascend runs
             // before returning, which keeps the catalog at the root.
             c.Descend("a", false);
             const auto names = Names(c.List());
             c.Ascend();
             return names.at(0) + names.at(1);
         },
         "b/f"},
        {"read in a folder",
         [](LegacyCatalog& c) {
             SynchronizationLegacy::ScopedCatalogDescent descent(c, {"a", "b"}, false);
             return LegacyRead(c, "g");
         },
         "gamma"},
        {"info and tests",
         [](LegacyCatalog& c) {
             FileInfo info;
             c.GetFileInfo("m", info);
             // std::to_string turns each bool into 1 or 0, so "m10" means: the marker's name,
             // FileExists true for the folder a, and FolderExists false for a missing name.
             return info.GetName() + std::to_string(c.FileExists("a")) + std::to_string(c.FolderExists("none"));
         },
         "m10"},
        {"rename a file",
         [](LegacyCatalog& c) {
             c.Descend("a", false);
             c.RenameFile("f", "h");
             const std::string text = LegacyRead(c, "h");
             c.Ascend();
             return text;
         },
         "alpha", true},
        {"rename a missing entry", [](LegacyCatalog& c) { c.RenameFile("x", "y"); return std::string("ok"); },
         "throws 221", true},
        {"rename onto an existing folder",
         [](LegacyCatalog& c) { c.RenameFolder("a", "empty", false); return std::string("ok"); }, "throws 226", true},
        {"remove a missing folder", [](LegacyCatalog& c) { c.RemoveFolder("none"); return std::string("ok"); },
         "throws 221", true},
        {"remove a folder with content", [](LegacyCatalog& c) { c.RemoveFolder("a"); return std::string("ok"); },
         "throws", true},
        {"remove the tree",
         [](LegacyCatalog& c) {
             SynchronizationLegacy::RemoveFolderTreeWithRetries(c, "a", 0);
             // The step returns "0" once the whole tree under a, with its nested b and both files,
             // is gone.
             return std::to_string(c.FolderExists("a"));
         },
         "0", true},
        {"overwrite a file",
         [](LegacyCatalog& c) {
             SynchronizationLegacy::ScopedCatalogDescent descent(c, {"a"}, false);
             LegacyWrite(c, "f", Bytes("again"));
             // The count is 2 because a still holds f and the folder b after the overwrite.
             return LegacyRead(c, "f") + std::to_string(Names(c.List()).size());
         },
         "again2", true},
        {"markers",
         [](LegacyCatalog& c) {
             SynchronizationLegacy::CreateMarkerWithRetries(c, "n", 0);
             SynchronizationLegacy::RenameMarkerWithRetries(c, "n", "o", 0);
             // "01" means the old marker name is gone and the new one exists.
             return std::to_string(c.MarkerExists("n")) + std::to_string(c.MarkerExists("o"));
         },
         "01", true},
        {"clear the current folder",
         [](LegacyCatalog& c) {
             c.Descend("a", false);
             SynchronizationLegacy::ClearCurrentFolderWithRetries(c, 0);
             const size_t left = c.List().size();
             c.Ascend();
             // "01" means the current folder is left empty but a itself still exists after
             // ascending.
             return std::to_string(left) + std::to_string(c.FolderExists("a"));
         },
         "01", true},
    };
    return cases;
}

// `make` gives what keeps the subject alive, the catalog that prepares the
// fixture and the catalog under test (the same one, or a wrapper of it).
inline void RunLegacyBehaviourTable(
    const std::string& subjectName,
    const std::function<std::pair<std::shared_ptr<void>,
                                  std::pair<SynchronizationLegacy::CatalogPtr, SynchronizationLegacy::CatalogPtr>>()>& make,
    bool readOnly) {
    using SynchronizationLegacy::ICatalog;
    for (const LegacyCase& c : LegacyCases()) {
        // Each row gets a new subject, so changes made by one row never reach the next; the holder
        // in subject.first keeps any backing storage alive for the iteration.
        auto subject = make();
        ICatalog& fixture = *subject.second.first;
        {
            // With create set to true, the descent builds a and then a/b; the folder unused is
            // created and removed inside a/b before g is written there.
            SynchronizationLegacy::ScopedCatalogDescent descent(fixture, {"a"}, true);
            LegacyWrite(fixture, "f", Bytes("alpha"));
            descent.DescendPath({"b"}, true);
            fixture.CreateFolder("unused");
            LegacyWrite(fixture, "g", Bytes("gamma"));
            fixture.RemoveFolder("unused");
        }
        // The descent's scope has ended, so these land at the root; with a, they are the three
        // entries that "list the root" counts.
        fixture.CreateFolder("empty");
        fixture.CreateMarker("m");
        const std::string outcome = LegacyOutcome([&] { return c.step(*subject.second.second); });
        if (readOnly && c.changes) {
            EXPECT_EQ(outcome, "throws 215") << subjectName << ": " << c.name;
        } else if (c.expected == "throws") {
            // rfind with position 0 only matches at the start, so this checks that the outcome
            // begins with "throws", whatever code follows.
            EXPECT_EQ(outcome.rfind("throws", 0), 0u) << subjectName << ": " << c.name << " gave " << outcome;
        } else {
            EXPECT_EQ(outcome, c.expected) << subjectName << ": " << c.name;
        }
    }
}

}  // namespace catalogtest
