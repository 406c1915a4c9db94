#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/CabinetPersistencyCodeBase.h"
#include "storage/backupregister/ComponentSynchronizer.h"
#include "storage/backupregister/RevisionMarkers.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "tests/commands/cloud/CloudProgramFixture.h"
#include "tests/commands/cloud/HoldingNode.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/ProgramRun.h"

// Debian's nginx on loopback as the storage nodes of the seeding commands:
// WebDAV over TLS under /files/ with a certificate of the program's
// trusted test CA; /restoreservice/ passed on to the fake restore service;
// /busy/ answering 503 and /denied/ 401; /readonly/ the WebDAV tree of
// /files/ that makes folders but refuses every PUT; a second TLS server whose
// certificate comes from a CA the program does not know.
class SeedNginx {
public:
    SeedNginx(const std::string& trustedKeyFile, const std::string& unknownKeyFile, int restorePort) {
        const std::string prefix = m_folder.Path();
        for (const char* name : {"logs", "www/files", "body"}) std::filesystem::create_directories(prefix + "/" + name);
        const std::string locations =
            "root " + prefix + "/www;\n"
            "location /files/ { dav_methods PUT DELETE MKCOL COPY MOVE;\n"
            "  dav_ext_methods PROPFIND OPTIONS; create_full_put_path on; }\n"
            "location /restoreservice/ { proxy_pass https://127.0.0.1:" + std::to_string(restorePort) + "; }\n"
            "location /busy/ { return 503; }\n"
            "location /denied/ { return 401; }\n"
            "location /readonly/ { alias " + prefix + "/www/files/; dav_methods MKCOL;\n"
            "  dav_ext_methods PROPFIND OPTIONS; }\n";
        std::ofstream(prefix + "/locations.conf") << locations;
        const std::string include = "include " + prefix + "/locations.conf; ";
        const auto server = [&](int listen, const std::string& keyFile) {
            return "  server { listen 127.0.0.1:" + std::to_string(listen) + " ssl; ssl_certificate " +
                   keyFile + "; ssl_certificate_key " + keyFile + "; ";
        };
        nettest::StartedPeer started = nettest::StartNginx(prefix, "", 2, [&](const std::vector<int>& ports) {
            return server(ports[0], trustedKeyFile) + include + "}\n" + server(ports[1], unknownKeyFile) + include +
                   "}\n";
        });
        m_process = std::move(started.process);
        port = started.ports[0];
        unknownCaPort = started.ports[1];
    }

    static bool Installed() {
        return std::filesystem::exists("/usr/sbin/nginx") &&
               std::filesystem::exists("/usr/lib/nginx/modules/ngx_http_dav_ext_module.so");
    }
    // The folder on disk behind the URL path "/<relative>".
    std::string Served() const { return m_folder.File("www"); }
    // The folder on disk behind the URL path "/files/<relative>".
    std::string Files(const std::string& relative) const { return m_folder.File("www/files/") + relative; }

    // The ports nginx serves on.
    int port = 0;
    int unknownCaPort = 0;

private:
    testsupport::TempFolder m_folder;
    std::unique_ptr<nettest::PeerProcess> m_process;
};

namespace seedtest {

// A local folder as one side of a register synchronizer.
class FolderSide : public ICatalogSource {
public:
    explicit FolderSide(std::string folder) : m_folder(std::move(folder)) {}
    SynchronizationLegacy::CatalogPtr GetCatalog() override {
        std::filesystem::create_directories(m_folder);
        return std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(m_folder);
    }

private:
    std::string m_folder;
};

class CabinetTables : public ITableComponentEnumerator {
public:
    explicit CabinetTables(std::string folder) : m_folder(std::move(folder)) {}
    std::vector<TableComponents> EnumerateComponents() override {
        return {TableComponents("c", 3, false, TableComponentDataFlag),
                TableComponents("cl", 3, false, TableComponentDataFlag)};
    }
    std::string GetPath() override { return m_folder; }
    std::shared_ptr<TableStructure> GetTableStructure(const std::string&) override { return nullptr; }

private:
    std::string m_folder;
};

struct SeedCabinet {
    int32_t id;
    std::string location;  // empty: none
    int64_t size;
    bool seeded;
};

inline CabinetInfo SeedRecord(const SeedCabinet& cabinet) {
    CabinetInfo record{OptionalValue<int32_t>(cabinet.id)};
    record.BlockType = BlockType::GeneralPurpose;
    if (!cabinet.location.empty()) record.Location = std::string(cabinet.location);
    record.Size = cabinet.size;
    record.Timestamp = 1700000000 + cabinet.id;
    if (cabinet.seeded) record = record.WithFlag(CabinetFlags::CreatedInSeedingMode, true);
    return record;
}

// Writes the "c" and "cl" tables of the cabinets with our CodeBase engine
// into `tables`.
inline void WriteCabinetTables(const std::string& tables, const std::vector<SeedCabinet>& cabinets) {
    std::filesystem::create_directories(tables);
    CodeBaseDatabase database(tables);
    CabinetPersistencyCodeBase persistency(database);
    for (const SeedCabinet& cabinet : cabinets) persistency.CreateCabinet(SeedRecord(cabinet));
    persistency.FlushCabinetMetaData();
}

// Publishes the tables of `tables` as the register slices of `remote`.
inline void CommitRegister(const std::string& tables, const std::string& remote) {
    ComponentSynchronizer synchronizer(std::make_shared<FolderSide>(tables), std::make_shared<FolderSide>(remote));
    CabinetTables list(tables);
    synchronizer.SynchronizeComponents(list, 0, nullptr, 3, true);
    synchronizer.CommitComponents(false);
}

inline void SetRevision(const std::string& folder, uint64_t revision) {
    std::filesystem::create_directories(folder);
    RevisionManager manager(std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(folder),
                            "test", 3);
    manager.ChangeRevision(revision);
}

// Every file below a folder with its bytes' hash, relative paths in order.
inline std::string TreeDigest(const std::string& folder) {
    std::string command = "cd '" + folder + "' && find . -type f | LC_ALL=C sort | xargs -r sha256sum";
    return testsupport::ShellOutput(command);
}

}  // namespace seedtest
