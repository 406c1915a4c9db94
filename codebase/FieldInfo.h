#pragma once

#include <cstdint>
#include <string>

#include "codebase/engine/Field.h"

// Longest field name a data file keeps; longer names are cut, which would
// change the table's fingerprint.
constexpr size_t codebaseFieldNameLimit = 10;
// Widest field a declared structure may use.
constexpr int32_t codebaseFieldSizeLimit = 200;

// One field of a table structure. Type codes and what the data file holds:
// Int32 'I' (size 0), Int64 a raw 8-byte integer in an 'N' field of width
// 8, Numeric 'N' of width Size, Character 'C' of width Size (a counted
// string), Double 'B' (size 0), Memo 'M' (size 0). Position is 0-based, -1
// while the field is not placed in a structure.
struct FieldInfo {
    static constexpr int32_t Int32 = 1;
    static constexpr int32_t Int64 = 2;
    static constexpr int32_t Numeric = 3;
    static constexpr int32_t Character = 4;
    static constexpr int32_t Double = 5;
    static constexpr int32_t Memo = 6;

    FieldInfo() = default;
    FieldInfo(std::string name, int32_t type, int32_t size = 0, int32_t position = -1)
        : Name(std::move(name)), Position(position), Type(type), Size(size) {}

    std::string Name;
    int32_t Position = -1;
    int32_t Type = 0;
    int32_t Size = 0;

    friend bool operator==(const FieldInfo&, const FieldInfo&) = default;
};

// Reports a name or size beyond the limits to the assertion hook; the
// field is used all the same.
void CheckFieldLimits(const FieldInfo& field);

// The engine's field for a declared one (name cut to the name limit).
// Throws SpecificException<105> for an unknown type code.
xbase::FieldDefinition ToFieldDefinition(const FieldInfo& field);

// The declared form of a field of a data file: 'C' -> Character and 'N'
// -> Numeric with their widths, 'I', 'B', 'M' with size 0; another type
// letter throws SpecificException<105> "Unsupported codebase type".
FieldInfo FromEngineField(const xbase::Field& field, int32_t position);
