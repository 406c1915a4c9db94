/*
 * Converts custom column definitions and their per-column values between the model and the wire.
 * Definitions carry optional members as pointers: reading copies those present, checking the value
 * type against 1..ColorBar, and writing allocates each present one in the context. Values travel
 * as id and text pairs gathered into a collection keyed by column id.
 */
#include "service/soap/SoapCustomColumnConverters.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "base/Exception.h"
#include "model/StatisticsEnumerations.h"
#include "service/soap/SoapClientContext.h"

CustomColumnInfo CustomColumnInfoFromSoap(const mansvc__CustomColumnInfo& wire) {
    CustomColumnInfo column;
    if (wire.id != nullptr) column.Id = *wire.id;
    column.PartnerId = wire.partnerId;
    if (wire.valueType != nullptr) {
        // A plain C enum may hold any number: read its bytes and check them.
        std::underlying_type_t<mansvc__ColumnFieldType> type = 0;
        std::memcpy(&type, wire.valueType, sizeof type);
        if (type < 1 || type > static_cast<decltype(type)>(StatisticsFieldType::ColorBar)) {
            ThrowSpecificException105(MessageStream() << "Cannot convert custom column value type " << type << ".");
        }
        column.ValueType = static_cast<int32_t>(type);
    }
    // A null or empty name leaves Name absent rather than present and empty.
    if (wire.name != nullptr && !wire.name->empty()) column.Name = OptionalNonEmptyString(*wire.name);
    return column;
}

mansvc__CustomColumnInfo CustomColumnInfoToSoap(const CustomColumnInfo& column, struct soap* context) {
    mansvc__CustomColumnInfo wire;
    if (column.Id.IsPresent()) {
        wire.id = static_cast<common__Id*>(soap_malloc(context, sizeof(common__Id)));
        if (wire.id == nullptr) throw std::bad_alloc();
        *wire.id = column.Id.Value();
    }
    // An absent partner goes out as 0, since the wire member is not optional.
    wire.partnerId = column.PartnerId.IsPresent() ? column.PartnerId.Value() : 0;
    if (column.ValueType.IsPresent()) {
        const int32_t type = column.ValueType.Value();
        // Checked before the value type is allocated, so a type such as 0 throws without that
        // allocation.
        if (type < 1 || type > StatisticsFieldType::ColorBar) {
            ThrowSpecificException105(MessageStream() << "Cannot send custom column value type " << type << ".");
        }
        wire.valueType = static_cast<mansvc__ColumnFieldType*>(soap_malloc(context, sizeof(mansvc__ColumnFieldType)));
        if (wire.valueType == nullptr) throw std::bad_alloc();
        *wire.valueType = static_cast<mansvc__ColumnFieldType>(type);
    }
    // A name that is present but not specified is not sent, leaving the wire name null.
    if (column.Name.IsPresent() && column.Name.Value().IsSpecified()) {
        wire.name = SoapClientContext::NewSoapText(context, column.Name.Value().Get());
    }
    return wire;
}

CustomColumnValues CustomColumnValuesFromSoap(const mansvc__ArrayOfCustomColumnValue& wire) {
    CustomColumnValues values;
    for (const mansvc__CustomColumnValue& value : wire.columnValue) values[value.customColumnId] = value.value;
    return values;
}

mansvc__ArrayOfCustomColumnValue CustomColumnValuesToSoap(const CustomColumnValues& values) {
    mansvc__ArrayOfCustomColumnValue wire;
    for (const auto& [id, text] : values) {
        mansvc__CustomColumnValue value;
        value.customColumnId = id;
        value.value = text;
        wire.columnValue.push_back(value);
    }
    return wire;
}
