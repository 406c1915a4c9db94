/*
 * Runs the same operations on any path-based catalog and compares the result of each step as a
 * string. Every case starts from a fresh catalog with one fixture: a/f.txt holding "alpha",
 * a/b/g.bin holding "gamma", an empty folder and a marker m. Outcome turns an Exception into
 * "throws <code>", so successes and failures are compared the same way. A subject can replace
 * single expected outcomes by case name.
 */
#pragma once

// One table of operations and outcomes that every path-based catalog must
// give, whatever it is stored on.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "tests/storage/catalog/CatalogTestSupport.h"

namespace catalogtest {

// Only Exception is caught. Any other exception type escapes and fails the test.
inline std::string Outcome(const std::function<std::string()>& step) {
    try {
        return step();
    } catch (const Exception& failure) {
        return "throws " + std::to_string(failure.Code());
    }
}

// Joins with commas and no trailing comma, for example {"b/", "f.txt"} gives "b/,f.txt". An empty
// list gives "".
inline std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

inline std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Name is preset to "untouched", so a miss shows whether GetFileInfo left the record alone. A hit
// reads, for example, "found f.txt 5 file".
inline std::string Info(ICatalog& catalog, const SharedPath& path) {
    FileInfo info;
    info.Name = "untouched";
    const bool found = catalog.GetFileInfo(path, info);
    return (found ? "found " : "missing ") + info.GetName() + " " + std::to_string(info.GetSize()) +
           (info.IsDirectory ? " dir" : " file");
}

struct BehaviourCase {
    const char* name;
    // Receives the catalog under test and returns its outcome as text.
    std::function<std::string(ICatalog&)> step;
    // Exact outcome; "throws" alone accepts any failure code.
    std::string expected;
    // A read-only catalog refuses the step with code 215.
    bool changes = false;
};

// Built once as a static. In these expectations listings mark folders with a trailing slash, the
// marker m shows in the root listing, and FileExists and FolderExists each accept either kind of
// entry.
inline const std::vector<BehaviourCase>& BehaviourCases() {
    static const std::vector<BehaviourCase> cases = {
        {"list root", [](ICatalog& c) { return Joined(Names(c.List(""))); }, "a/,empty/,m"},
        {"list folder", [](ICatalog& c) { return Joined(Names(c.List("a"))); }, "b/,f.txt"},
        {"list missing folder is empty", [](ICatalog& c) { return Joined(Names(c.List("nope"))); }, ""},
        {"file exists", [](ICatalog& c) { return std::to_string(c.FileExists("a/f.txt")); }, "1"},
        {"file test sees a folder", [](ICatalog& c) { return std::to_string(c.FileExists("a")); }, "1"},
        {"folder test sees a file", [](ICatalog& c) { return std::to_string(c.FolderExists("a/f.txt")); }, "1"},
        {"missing folder", [](ICatalog& c) { return std::to_string(c.FolderExists("nope")); }, "0"},
        {"info of a file", [](ICatalog& c) { return Info(c, "a/f.txt"); }, "found f.txt 5 file"},
        {"info of a folder", [](ICatalog& c) { return Info(c, "a/b"); }, "found b 0 dir"},
        {"info of nothing leaves the record", [](ICatalog& c) { return Info(c, "a/none"); },
         "missing untouched 0 file"},
        {"read a file", [](ICatalog& c) { return Text(ReadFile(c, "a/b/g.bin")); }, "gamma"},
        {"read a missing file", [](ICatalog& c) { return Text(ReadFile(c, "a/none")); }, "throws 221"},
        {"remove a missing folder", [](ICatalog& c) { c.RemoveFolder("nope"); return std::string("ok"); },
         "throws 221", true},
        {"remove a folder with content", [](ICatalog& c) { c.RemoveFolder("a/b"); return std::string("ok"); },
         "throws", true},
        {"remove an empty folder",
         [](ICatalog& c) {
             // The removal is judged by whether the folder still exists afterwards, so success
             // reads "0".
             c.RemoveFolder("empty");
             return std::to_string(c.FolderExists("empty"));
         },
         "0", true},
        {"rename a file",
         [](ICatalog& c) {
             // "0alpha" means the old name is gone and the content moved with the file.
             c.RenameFile("a/f.txt", "a/h.txt");
             return std::to_string(c.FileExists("a/f.txt")) + Text(ReadFile(c, "a/h.txt"));
         },
         "0alpha", true},
        {"rename a missing file", [](ICatalog& c) { c.RenameFile("a/x", "a/y"); return std::string("ok"); },
         "throws 221", true},
        {"rename a folder with its content",
         [](ICatalog& c) {
             // "0gamma" means the source folder is gone and its nested file is readable under the
             // new name.
             c.RenameFolder("a", "c", false);
             return std::to_string(c.FolderExists("a")) + Text(ReadFile(c, "c/b/g.bin"));
         },
         "0gamma", true},
        {"rename a folder onto a folder without overwrite",
         [](ICatalog& c) { c.RenameFolder("a", "empty", false); return std::string("ok"); }, "throws 226", true},
        {"rename a missing folder", [](ICatalog& c) { c.RenameFolder("x", "y", true); return std::string("ok"); },
         "throws 221", true},
        {"write a new file in new folders",
         [](ICatalog& c) {
             // Neither x nor x/y exists beforehand, so the write must create the parent folders.
             WriteFile(c, "x/y/new.dat", Bytes("fresh"));
             return Text(ReadFile(c, "x/y/new.dat")) + " " + Joined(Names(c.List("x/y")));
         },
         "fresh new.dat", true},
        {"overwrite a file",
         [](ICatalog& c) {
             // The listing shows that the overwrite left no temporary entry beside the file.
             WriteFile(c, "a/f.txt", Bytes("replaced"));
             return Text(ReadFile(c, "a/f.txt")) + " " + Joined(Names(c.List("a")));
         },
         "replaced b/,f.txt", true},
        {"writer closed without end of transfer",
         [](ICatalog& c) {
             {
                 const DataStreamPtr writer = c.CreateFileWriter("a/f.txt");
                 RecordingCallback supply(Bytes("half"));
                 // Data is transferred but the transfer is never ended. Close alone must not
                 // replace the file, so the old "alpha" remains.
                 writer->StartTransfer();
                 writer->Transfer(supply, OptionalByteCount());
                 writer->Close();
             }
             return Text(ReadFile(c, "a/f.txt"));
         },
         "alpha", true},
        {"markers",
         [](ICatalog& c) {
             // "1010" means the marker exists after creation, is gone under its old name, exists
             // under the new one, and is gone after removal.
             c.CreateMarker("n");
             std::string seen = std::to_string(c.MarkerExists("n"));
             c.RenameMarker("n", "n2");
             seen += std::to_string(c.MarkerExists("n")) + std::to_string(c.MarkerExists("n2"));
             c.RemoveMarker("n2");
             return seen + std::to_string(c.MarkerExists("n2"));
         },
         "1010", true},
        {"rename a missing marker", [](ICatalog& c) { c.RenameMarker("zz", "zy"); return std::string("ok"); },
         "throws 221", true},
        {"create folders twice",
         [](ICatalog& c) {
             c.CreateFolder("p/q/r");
             // Creating an existing path again must not throw, giving "11".
             c.CreateFolder("p/q/r");
             return std::to_string(c.FolderExists("p/q")) + std::to_string(c.FolderExists("p/q/r"));
         },
         "11", true},
    };
    return cases;
}

// Runs every case on a fresh catalog from make(): inner prepares the
// fixture, catalog is tested. Outcomes in `differences` replace the table's
// for a storage whose documented behaviour differs.
inline void RunBehaviourTable(const std::string& subjectName,
                              const std::function<std::pair<std::shared_ptr<ICatalog>, std::shared_ptr<ICatalog>>()>& make,
                              bool readOnly, const std::map<std::string, std::string>& differences = {}) {
    // make runs once per case, so changes made by one case cannot leak into the next.
    for (const BehaviourCase& c : BehaviourCases()) {
        const auto [inner, catalog] = make();
        // The fixture is written through inner because the tested catalog may be a read-only
        // wrapper.
        ICatalog& fixture = *inner;
        WriteFile(fixture, "a/f.txt", Bytes("alpha"));
        WriteFile(fixture, "a/b/g.bin", Bytes("gamma"));
        fixture.CreateFolder("empty");
        fixture.CreateMarker("m");
        const std::string outcome = Outcome([&] { return c.step(*catalog); });
        const auto difference = differences.find(c.name);
        const std::string expected = difference != differences.end() ? difference->second : c.expected;
        // On a read-only subject a changing case must be refused with code 215, and any expected
        // or differing outcome is ignored.
        if (readOnly && c.changes) {
            EXPECT_EQ(outcome, "throws 215") << subjectName << ": " << c.name;
        } else if (expected == "throws") {
            // rfind with position 0 tests for the prefix only, so any failure code passes.
            EXPECT_EQ(outcome.rfind("throws", 0), 0u) << subjectName << ": " << c.name << " gave " << outcome;
        } else {
            EXPECT_EQ(outcome, expected) << subjectName << ": " << c.name;
        }
    }
}

}  // namespace catalogtest
