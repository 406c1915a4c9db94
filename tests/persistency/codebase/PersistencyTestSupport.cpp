/*
 * Test helpers for the persistency tests: building structures from field lists, writing or reading
 * table files through a short-lived environment, fingerprinting a file's layout from its header,
 * and turning thrown exceptions into a code and message. WithTable and FileFingerprint work on a
 * folder and table name, so a test can lay out a file in an older layout, open it with a
 * persistency class, and then compare the file with a structure's fingerprint. CatchFailure lets a
 * test check the code of an expected failure in one line.
 */
#include "PersistencyTestSupport.h"

#include <filesystem>
#include <fstream>
#include <mutex>

#include "codebase/DbfHeader.h"

#include "base/Exception.h"

namespace persistency_test {

void SmallDiskFixture::SetUp() {
    // Without the mount, the case is skipped rather than failed.
    if (!m_disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
}

// Fields keep the order given, which tests rely on when they set fields by index.
std::unique_ptr<TableStructure> MakeStructure(const std::vector<FieldInfo>& fields) {
    auto structure = std::make_unique<TableStructure>();
    for (const FieldInfo& field : fields) {
        structure->AddField(field);
    }
    return structure;
}

void WithTable(const std::string& folder, const std::string& name, const TableStructure* structure,
               const std::function<void(CodeBaseTable&)>& work) {
    // Each call has its own environment, destroyed after the table is closed, so calls share no
    // open tables.
    auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
    {
        std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
        CodeBaseTableFactory factory(folder);
        auto table = factory.CreateTable(*environment, name);
        // With a structure, the table is opened in that structure. Without one, the existing file
        // is opened in the layout it has.
        if (structure) {
            table->OpenTable(*structure, CodeBaseOpenMode::ReadWrite);
        } else {
            table->OpenTable(CodeBaseOpenMode::ReadWrite);
        }
        work(*table);
        // Flushing before closing lets FileFingerprint and outside readers see everything the work
        // wrote.
        table->Flush();
        table->CloseTable();
    }
    DestroyCodeBaseEnvironment(environment);
}

std::string FileFingerprint(const std::string& folder, const std::string& name) {
    // From the header alone, so it works while a persistency object holds
    // the table open.
    std::ifstream in(folder + "/" + name + ".d", std::ios::binary);
    const DbfHeader header = ReadDbfHeader(in);
    TableStructure structure;
    for (const std::string& field : header.GetFieldNames()) {
        const DbfFieldLocation location = header.GetField(field);
        // Width is taken from the header only for Numeric and Character fields. Other types are
        // given 0.
        const bool sized = location.type == FieldInfo::Numeric || location.type == FieldInfo::Character;
        structure.AddField(FieldInfo(field, location.type, sized ? static_cast<int32_t>(location.width) : 0));
    }
    return ComputeTableFingerprint(structure);
}

// Exception is caught first so its code is kept. Any other std::exception gives code 0 and fails
// the test unless anyType is set. If nothing is thrown, the test fails and an empty Failure with
// code 0 is returned.
Failure CatchFailure(const std::function<void()>& call, bool anyType) {
    try {
        call();
    } catch (const Exception& e) {
        return Failure{e.Code(), e.what()};
    } catch (const std::exception& e) {
        if (!anyType) {
            ADD_FAILURE() << "unexpected exception type: " << e.what();
        }
        return Failure{0, e.what()};
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

std::vector<uint8_t> FileBytes(const std::string& path) { return xbase::test::ReadBytes(path); }

}  // namespace persistency_test
