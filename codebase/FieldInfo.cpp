/*
 * Converts between declared fields and the engine's. ToFieldDefinition maps a FieldInfo type code
 * to a type letter and width, FromEngineField maps a letter back, and CheckFieldLimits reports
 * names and widths beyond the limits.
 */
#include "codebase/FieldInfo.h"

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"

void CheckFieldLimits(const FieldInfo& field) {
    const std::string& Name = field.Name;
    const int32_t size = field.Size;
    // The assertion hook only reports the problem; ToFieldDefinition still cuts the name to 10
    // characters.
    QUINDLE_ASSERT(Name.size() <= codebaseFieldNameLimit &&
                   "Codebase truncates field names to predefined length. It affects table fingerprint calculation.");
    QUINDLE_ASSERT(size <= codebaseFieldSizeLimit && "Fields with size more than 200 are not supported");
}

xbase::FieldDefinition ToFieldDefinition(const FieldInfo& field) {
    xbase::FieldDefinition definition;
    // A 12-character name keeps its first 10 characters.
    definition.name = field.Name.substr(0, codebaseFieldNameLimit);
    switch (field.Type) {
    case FieldInfo::Int32:
        definition.type = 'I';
        break;
    // Int64 becomes an 'N' of width 8. FromEngineField maps that back as Numeric with size 8, not
    // as Int64.
    case FieldInfo::Int64:
        definition.type = 'N';
        definition.width = 8;
        break;
    case FieldInfo::Numeric:
        definition.type = 'N';
        // Size is cast to 16 bits. 'I', 'B' and 'M' keep the definition's default width.
        definition.width = static_cast<uint16_t>(field.Size);
        break;
    case FieldInfo::Character:
        definition.type = 'C';
        definition.width = static_cast<uint16_t>(field.Size);
        break;
    case FieldInfo::Double:
        definition.type = 'B';
        break;
    case FieldInfo::Memo:
        definition.type = 'M';
        break;
    default:
        ThrowSpecificException105(MessageStream() << "Unknown field type " << field.Type << " of field \""
                                                  << field.Name << "\"");
    }
    return definition;
}

FieldInfo FromEngineField(const xbase::Field& field, int32_t position) {
    switch (field.type) {
    case 'C':
        // The position is passed through unchanged, and widths are kept only for 'C' and 'N'.
        return FieldInfo(field.name, FieldInfo::Character, field.width, position);
    case 'N':
        return FieldInfo(field.name, FieldInfo::Numeric, field.width, position);
    case 'I':
        return FieldInfo(field.name, FieldInfo::Int32, 0, position);
    case 'B':
        return FieldInfo(field.name, FieldInfo::Double, 0, position);
    case 'M':
        return FieldInfo(field.name, FieldInfo::Memo, 0, position);
    default:
        throw SpecificException<105>("Unsupported codebase type");
    }
}
