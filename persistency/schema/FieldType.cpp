/*
 * Maps each column type of the schema model to the text of its enumerator name.
 */
#include "persistency/schema/FieldType.h"

#include "core/logging/AssertionHook.h"

std::string FieldTypeToString(FieldType type) {
    switch (type) {
        case FieldType::Id: return "Id";
        case FieldType::Enumeration: return "Enumeration";
        case FieldType::Time: return "Time";
        case FieldType::Size: return "Size";
        case FieldType::Quantity: return "Quantity";
        case FieldType::Text: return "Text";
        case FieldType::Blob: return "Blob";
        case FieldType::Flags: return "Flags";
        case FieldType::Integer: return "Integer";
        case FieldType::Boolean: return "Boolean";
        case FieldType::Hash: return "Hash";
        case FieldType::Json: return "Json";
        case FieldType::BigInteger: return "BigInteger";
    }
    // Reached only by a value outside the thirteen cases, such as a number cast to FieldType;
    // after the assertion the function still returns a text.
    QUINDLE_ASSERT(!"Unknown field type");
    return "Undefined";
}
