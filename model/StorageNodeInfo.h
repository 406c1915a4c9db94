#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "model/Enumerations.h"
#include "model/RecordBasics.h"

namespace StorageNodeMode {
enum Enum : int32_t { Undefined = 0, Operable = 1, OutOfService = 2 };
}  // namespace StorageNodeMode

struct StorageNodeCertificateInfo {
    OptionalValue<std::string> Certificate;
    OptionalValue<UnixTime> StartDate;
    OptionalValue<UnixTime> EndDate;
    OptionalValue<std::string> CertificatePin;

    friend bool operator==(const StorageNodeCertificateInfo&,
                           const StorageNodeCertificateInfo&) = default;
};

// Name, access data and certificate of a storage node.
struct StorageNodeAccessInfo {
    OptionalValue<int32_t> StorageId;
    NameText Name;
    NameText Family;
    NameText User;
    NameText Password;
    NameText Host;
    OptionalValue<std::string> Path;
    OptionalValue<std::string> GatewayHost;
    OptionalValue<std::string> HttpGatewayHost;
    StorageNodeCertificateInfo CertificateInfo;

    friend bool operator==(const StorageNodeAccessInfo&, const StorageNodeAccessInfo&) = default;
};

struct StorageNodeStateInfo {
    OptionalValue<StorageNodeStateSet> State;
    OptionalValue<int64_t> UsedStorage;
    OptionalValue<int64_t> TotalStorage;
    OptionalValue<int64_t> PrivilegedStorage;

    friend bool operator==(const StorageNodeStateInfo&, const StorageNodeStateInfo&) = default;
};

struct StorageNodeModeInfo {
    OptionalValue<StorageNodeMode::Enum> Mode;
    OptionalValue<std::string> Message;

    friend bool operator==(const StorageNodeModeInfo&, const StorageNodeModeInfo&) = default;
};

// A storage node with its four parts.
struct StorageNodeInfo {
    OptionalValue<int32_t> Id;
    OptionalValue<int32_t> LocationId;
    OptionalValue<int32_t> ActiveAccounts;
    OptionalValue<int32_t> TotalAccounts;
    StorageNodeAccessInfo CommonInfo;
    StorageNodeStateInfo StateInfo;
    StorageNodeModeInfo ModeInfo;

    friend bool operator==(const StorageNodeInfo&, const StorageNodeInfo&) = default;
};

// Field forms; the access password shows as a run of '*' as long as it is.
std::ostream& operator<<(std::ostream& stream, const StorageNodeAccessInfo& access);
std::ostream& operator<<(std::ostream& stream, const StorageNodeStateInfo& state);
std::ostream& operator<<(std::ostream& stream, const StorageNodeInfo& node);
