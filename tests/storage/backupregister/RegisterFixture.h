#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "storage/backupregister/ComponentSynchronizer.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "tests/storage/backupregister/BackupRegisterTestSupport.h"

namespace backupregister_test {

// A local folder as the register's catalog source.
class FolderSource : public ICatalogSource {
public:
    explicit FolderSource(std::string root) : m_root(std::move(root)) {}
    SynchronizationLegacy::CatalogPtr GetCatalog() override {
        std::filesystem::create_directories(m_root);
        return std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(m_root);
    }

private:
    std::string m_root;
};

class TableList : public ITableComponentEnumerator {
public:
    TableList(std::string folder, std::vector<TableComponents> tables)
        : m_folder(std::move(folder)), m_tables(std::move(tables)) {}
    std::vector<TableComponents> EnumerateComponents() override { return m_tables; }
    std::string GetPath() override { return m_folder; }
    std::shared_ptr<TableStructure> GetTableStructure(const std::string&) override { return nullptr; }

private:
    std::string m_folder;
    std::vector<TableComponents> m_tables;
};

inline std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    }
    return names;
}

// A register of a data file with memo, a plain table and a header-only
// table; the remote side is a local folder unless a source is given.
struct RegisterFixture {
    testsupport::TempFolder scratch;
    std::string local = scratch.File("local");
    std::string remote = scratch.File("remote");
    std::shared_ptr<ICatalogSource> remoteSource;
    ByteVector ab = MakeTableBytes(100, 24577);
    ByteVector abMemo = MakeBlobBytes(64, 8 + 100);
    ByteVector cd = MakeTableBytes(40, 1000, 97, 5);
    ByteVector empty = MakeTableBytes(20, 0);

    explicit RegisterFixture(std::shared_ptr<ICatalogSource> source = nullptr) : remoteSource(std::move(source)) {
        std::filesystem::create_directories(local);
        std::filesystem::create_directories(remote);
        if (!remoteSource) remoteSource = std::make_shared<FolderSource>(remote);
        WriteLocal("AB.d", ab);
        WriteLocal("AB.e", abMemo);
        WriteLocal("CD.d", cd);
        WriteLocal("HO.d", empty);
    }
    void WriteLocal(const std::string& name, const ByteVector& bytes) { WriteBytes(local + "/" + name, bytes); }
    std::vector<TableComponents> Tables(int32_t policy = 3) const {
        return {TableComponents("AB", policy, false, TableComponentDataFlag | TableComponentMemoFlag),
                TableComponents("CD", policy, false, TableComponentDataFlag | TableComponentIndexFlag),
                TableComponents("HO", policy, false, TableComponentDataFlag)};
    }
    std::unique_ptr<ComponentSynchronizer> Synchronizer(const std::string& localFolder) const {
        return std::make_unique<ComponentSynchronizer>(std::make_shared<FolderSource>(localFolder), remoteSource);
    }
    void Commit() {
        auto synchronizer = Synchronizer(local);
        TableList tables(local, Tables());
        synchronizer->SynchronizeComponents(tables, 0, nullptr, DefaultAttemptsLimit, true);
        synchronizer->CommitComponents(false);
    }
    void Restore(const std::string& folder) {
        auto synchronizer = Synchronizer(folder);
        TableList tables(folder, Tables());
        synchronizer->SynchronizeComponents(tables, 0, nullptr, 3, true);
    }
    // The remote slice of the component whose name holds the text.
    std::string RemoteSlice(const std::string& component, const std::string& firstAndEnd) const {
        for (const std::string& name : FilesIn(remote)) {
            if (name.rfind(component + "_", 0) == 0 && name.find(firstAndEnd) != std::string::npos) return name;
        }
        return std::string();
    }
};

}  // namespace backupregister_test
