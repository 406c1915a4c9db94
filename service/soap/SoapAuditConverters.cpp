/*
 * Converts audit actions, the audit query and archives between the model and the wire. Wire enums
 * read back are first copied out byte for byte and checked against the model's range, so an
 * unknown number throws SpecificException<105> instead of becoming a model value; the same check
 * guards an archive type before it is sent.
 */
#include "service/soap/SoapAuditConverters.h"

#include <cstring>
#include <type_traits>

#include "base/Exception.h"
#include "core/util/Base64Codec.h"
#include "service/soap/SoapValueHelpers.h"

namespace {

// A plain C enum may hold any number: read its bytes before trusting it.
template <typename WireEnum>
int32_t AuditWireEnumValue(const WireEnum& wire) {
    std::underlying_type_t<WireEnum> value{};
    std::memcpy(&value, &wire, sizeof value);
    return static_cast<int32_t>(value);
}

// Both bounds are inclusive and the lower one is 0: with last 3, the values 0 to 3 pass, while -1
// and 4 throw with a text naming what and the value.
void AuditCheckRange(int32_t value, int32_t last, const char* what) {
    if (value < 0 || value > last) {
        ThrowSpecificException105(MessageStream() << "Cannot convert " << what << " " << value << ".");
    }
}

}  // namespace

AuditActionInfo AuditActionInfoFromSoap(const mansvc_14_0_0__AuditActionInfo& wire) {
    AuditActionInfo action;
    // The wire time is seconds; it is widened to 64 bits before becoming a UnixTime.
    action.Timestamp = UnixTime::FromSeconds(static_cast<int64_t>(wire.timestamp));
    // Entities and operations travel as numbers; the service may know more of them than we do.
    action.Entity = static_cast<AuditActionEntity::Enum>(wire.entity);
    action.EntityPartnerId = wire.entityPartnerId;
    action.PartnerId = wire.partnerId;
    action.UserId = wire.userId;
    action.Operation = static_cast<AuditActionOperation::Enum>(wire.operation);
    // Only the result is range-checked here, from 0 up to Restricted.
    const int32_t result = AuditWireEnumValue(wire.result);
    AuditCheckRange(result, AuditActionResult::Restricted, "audit action result");
    action.Result = static_cast<AuditActionResult::Enum>(result);
    action.ErrorCode = wire.errorCode;
    action.Details = wire.details;
    action.EntityPartnerName = wire.entityPartnerName;
    action.UserName = wire.userName;
    action.EntityName = wire.entityName;
    action.OperationName = wire.operationName;
    action.ResultName = wire.resultName;
    return action;
}

mansvc_13_5_1__EnumerateAuditActionsRequest AuditActionsRequestToSoap(const AuditActionInfo& filter, UnixTime from,
                                                                      UnixTime to, int32_t countLimit,
                                                                      bool includeAllSubPartners, bool reverseOrder,
                                                                      struct soap* context) {
    mansvc_13_5_1__EnumerateAuditActionsRequest request;
    // Each optional filter value is passed with 0 as the value that leaves the member unsent.
    OptionalIntToSoap(filter.Entity, &request.entity, context, 0);
    OptionalIntToSoap(filter.EntityPartnerId, &request.entityPartnerId, context, 0);
    OptionalIntToSoap(filter.PartnerId, &request.partnerId, context, 0);
    OptionalIntToSoap(filter.UserId, &request.userId, context, 0);
    OptionalIntToSoap(filter.Operation, &request.operation, context, 0);
    OptionalIntToSoap(filter.Result, &request.result, context, 0);
    OptionalIntToSoap(filter.ErrorCode, &request.errorCode, context, 0);
    request.details = filter.Details;
    // The period goes out as plain seconds in the wire's DateTime type.
    request.from = static_cast<common__DateTime>(from.Seconds());
    request.to = static_cast<common__DateTime>(to.Seconds());
    request.countLimit = countLimit;
    request.reverseOrder = reverseOrder;
    // The caller asks for the partners below too; sending it is what makes the ask count.
    request.includeAllSubPartners = includeAllSubPartners;
    return request;
}

ArchiveInfo ArchiveInfoFromSoap(const mansvc__ArchiveInfo& wire) {
    // The type is checked before the content is decoded, so a bad type fails without any decoding.
    const int32_t type = AuditWireEnumValue(wire.type);
    AuditCheckRange(type, ArchiveType::Zip, "archive type");
    ArchiveInfo archive;
    archive.Type = static_cast<ArchiveType::Enum>(type);
    archive.Content = DecodeBase64IfValid(wire.content);
    return archive;
}

mansvc__ArchiveInfo ArchiveInfoToSoap(const ArchiveInfo& archive) {
    // Checked before anything is encoded, so an out-of-range type throws without a Base64 pass
    // over the content.
    AuditCheckRange(archive.Type, ArchiveType::Zip, "archive type");
    mansvc__ArchiveInfo wire;
    wire.type = static_cast<mansvc__ArchiveType>(archive.Type);
    wire.content = GetBase64Codec().Encode(archive.Content);
    return wire;
}
