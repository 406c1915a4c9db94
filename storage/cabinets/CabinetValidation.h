#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "storage/catalog/DataStream.h"
#include "storage/catalog/ListedFileCopy.h"

// How a damaged cabinet is reported: thrown (Exception, code 101), logged
// as a Warning, or not at all.
namespace CabinetReportMode {
enum Enum : int32_t { Throw = 0, Log = 1, Silent = 2 };
}

// Whether a cabinet is undamaged: its 1024-byte text header carries the
// line "QCAB" and, when `account` is not empty, "UserName=<account>"; each
// block has the signature 0x1A50 and the CRC-32 of its data. Nothing else
// of the cabinet is interpreted. A stream is read in pieces and never
// held whole.
bool ValidateCabinetStream(const std::string& account, const DataStreamPtr& stream, const std::string& name,
                           int32_t reportMode);
// The same for a local file, read through a crash-proof catalog over its folder.
bool ValidateCabinetFile(const std::string& account, const std::string& path, int32_t reportMode);
// The same over bytes already in memory.
bool ValidateCabinetBytes(const std::string& account, const uint8_t* data, uint64_t size, const std::string& name,
                          int32_t reportMode);

class CabinetWalk;

// The same check over a cabinet's bytes as they pass through a listed copy,
// so that the copy is judged without reading it again.
class CabinetCopyCheck : public IListedCopyObserver {
public:
    CabinetCopyCheck(const std::string& account, const std::string& name);
    ~CabinetCopyCheck() override;

    void Take(const uint8_t* data, uint64_t size) override;
    void MarkPass() override;
    void RollbackPass() override;
    // After the last byte: whether the cabinet is sound, a problem reported in the mode.
    bool Verdict(int32_t reportMode);

private:
    std::unique_ptr<CabinetWalk> m_walk;
    std::unique_ptr<CabinetWalk> m_saved;
};
