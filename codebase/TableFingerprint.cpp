/*
 * Builds a structure key from each field's name, type number and normalized size, lower-cased. An
 * Int64 field of any size therefore gives the same text as a Numeric field of size 8 with the same
 * name, and "ID" keys the same as "id".
 */
#include <cctype>

#include "codebase/TableStructure.h"
#include "core/util/Hashers.h"

std::string ComputeTableFingerprint(const TableStructure& structure) {
    std::string text;
    for (const FieldInfo& field : structure.GetFields()) {
        int32_t type = field.Type;
        int32_t size = field.Size;
        if (type == FieldInfo::Int64) {
            type = FieldInfo::Numeric;
            size = 8;
        } else if (type == FieldInfo::Int32 || type == FieldInfo::Double || type == FieldInfo::Memo) {
            size = 0;
        }
        text += field.Name + std::to_string(type) + std::to_string(size);
    }
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::unique_ptr<IHasher> hasher = CreateHasher(kHasherHaval5x256);
    return HexEncode(HashData(*hasher, text)).substr(0, 20);
}
