#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "codebase/TableStructure.h"
#include "core/util/IForwardIterator.h"
#include "core/util/IPairForwardIterator.h"
#include "tests/codebase/engine/EngineTestSupport.h"
#include "tests/support/SmallDisk.h"

namespace persistency_test {

using xbase::test::TempFolder;

// A database folder and its table factory.
class FolderFixture : public ::testing::Test {
protected:
    FolderFixture() : m_factory(m_folder.Path().string()) {}

    std::string TablePath(const std::string& name, char suffix = 'd') const {
        return m_folder.File(name + "." + suffix);
    }

    TempFolder m_folder;
    CodeBaseTableFactory m_factory;
};

// A database folder on a tmpfs of 1 MiB, to run the disk full. Mounting
// needs root: the case is skipped where it cannot mount.
class SmallDiskFixture : public ::testing::Test {
protected:
    void SetUp() override;
    std::string Folder() const { return m_disk.Folder(); }
    // Takes what is left of the disk.
    void Fill() { m_disk.Fill(); }
    // Gives the disk back.
    void Unfill() { m_disk.Unfill(); }

    testsupport::SmallDisk m_disk{"1m"};
};

// A structure from a field list (no tags).
std::unique_ptr<TableStructure> MakeStructure(const std::vector<FieldInfo>& fields);

// Creates (or opens) the table in the folder with the structure, runs the
// filler with the environment's mutex held, flushes and closes it. Used to
// lay out files of older structures and to look into files afterwards.
void WithTable(const std::string& folder, const std::string& name, const TableStructure* structure,
               const std::function<void(CodeBaseTable&)>& work);

// The fingerprint of the file a table has on disk.
std::string FileFingerprint(const std::string& folder, const std::string& name);

template <typename T>
std::vector<T> Drain(IForwardIterator<T>& iterator) {
    std::vector<T> items;
    T item{};
    while (iterator.Next(item)) {
        items.push_back(item);
        item = T{};
    }
    return items;
}

template <typename A, typename B>
std::vector<std::pair<A, B>> DrainPairs(IPairForwardIterator<A, B>& iterator) {
    std::vector<std::pair<A, B>> items;
    A first{};
    B second{};
    while (iterator.Next(first, second)) {
        items.emplace_back(first, second);
        first = A{};
        second = B{};
    }
    return items;
}

// Runs the call and returns the code and message of the Exception it
// throws; fails the test when it throws nothing or (unless anyType) another
// kind of exception, which gives code 0.
struct Failure {
    int32_t code = 0;
    std::string message;
};
Failure CatchFailure(const std::function<void()>& call, bool anyType = false);

// Raw bytes of a file, to prove it untouched.
std::vector<uint8_t> FileBytes(const std::string& path);

}  // namespace persistency_test
