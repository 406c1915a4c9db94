#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/util/IForwardIterator.h"

// One setting of the backup client: its parameter name, the group it is
// shown under and three small numbers. Only Place is interpreted here:
// 1 means the setting lives in the client's "config.ini".
struct ClientSettingDescriptor {
    std::string Name;
    std::string Group;
    int32_t ValueKind = 0;
    int32_t Place = 0;
    int32_t Flags = 0;
};

inline constexpr int32_t kPlaceConfigurationFile = 1;

// The fixed table (197 rows, read-only once built), in enumeration order.
const std::vector<ClientSettingDescriptor>& ClientSettingDescriptors();

// True when branding parameter 32 of the branding file (empty path: the
// default one) is exactly "1". The file must load: a missing or damaged
// one throws.
bool IsEncryptionKeyHashSuppressed(const std::string& brandingPath = std::string());

// Walks the table in order, handing out the rows of one place (0: every
// place) and one group (empty: every group); the "EncryptionKeyHash" row
// is held back when the branding file asks for it.
class ClientSettingDescriptorEnumerator : public IForwardIterator<ClientSettingDescriptor> {
public:
    explicit ClientSettingDescriptorEnumerator(int32_t place,
                                               const std::string& brandingPath = std::string(),
                                               std::string group = std::string());

    bool Next(ClientSettingDescriptor& descriptor) override;

private:
    size_t m_position = 0;
    std::string m_group;
    int32_t m_place;
    bool m_hideEncryptionKeyHash;
};

// The enumerator of the settings kept in the configuration file.
std::shared_ptr<IForwardIterator<ClientSettingDescriptor>> MakeClientSettingEnumerator(
    const std::string& brandingPath = std::string());
