/*
 * Converts storage node records between the wire and the session. Reading fills a node from one
 * wire record, maps empty texts to absent ones and checks the mode's number. Writing builds the
 * add, state, update and mode requests, and throws SpecificException<105> when a required member
 * is missing. The state and update requests allocate their optional members in the given soap
 * context, so they must be sent while that context is alive.
 */
#include "service/soap/SoapStorageNodeConverters.h"

#include "base/Exception.h"
#include "core/util/Base64Codec.h"
#include "service/soap/SoapClientContext.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace {

// An empty text leaves the value absent, rather than present and empty.
NameText StorageNodeNameText(const std::string& text) {
    NameText value;
    if (!text.empty()) value = OptionalNonEmptyString(text);
    return value;
}

// Only -1 is mapped: -1 becomes 0, and any other number, including -2, passes through unchanged.
int64_t StorageNodeSecondsOrZero(int64_t seconds) { return seconds == -1 ? 0 : seconds; }

// The returned reference points into text, so it stays valid only as long as the caller's record
// does.
const std::string& StorageNodeRequired(const NameText& text, const char* member) {
    if (!text.IsPresent() || !text.Value().IsSpecified()) {
        ThrowSpecificException105(MessageStream() << "AddStorageNode: the storage node has no " << member << ".");
    }
    return text.Value().Get();
}

}  // namespace

StorageNodeInfo StorageNodeInfoFromSoap(const mansvc_15_7_0__StorageNodeInfo& wire) {
    StorageNodeInfo node;
    node.Id = wire.id;
    node.LocationId = wire.locationId;
    node.ActiveAccounts = wire.activeAccounts;
    node.TotalAccounts = wire.totalAccounts;
    StorageNodeAccessInfo& access = node.CommonInfo;
    access.StorageId = wire.storageId;
    access.Name = StorageNodeNameText(wire.name);
    access.Family = StorageNodeNameText(wire.family);
    access.User = StorageNodeNameText(wire.user);
    access.Password = StorageNodeNameText(wire.password);
    access.Host = StorageNodeNameText(wire.host);
    // Path and gateway host are copied as received, whether empty or not, unlike the name-like
    // texts above.
    access.Path = wire.path;
    access.GatewayHost = wire.gatewayHost;
    if (wire.httpGatewayHost != nullptr) access.HttpGatewayHost = *wire.httpGatewayHost;
    // Each certificate part is read only when the wire carries it. An absent part leaves the
    // record's member as it was default-built.
    if (wire.certificateInfo != nullptr) {
        const mansvc__StorageNodeCertificateInfo& certificate = *wire.certificateInfo;
        if (certificate.certificate != nullptr) {
            access.CertificateInfo.Certificate = DecodeBase64IfValid(*certificate.certificate);
        }
        if (certificate.startDate != nullptr) {
            access.CertificateInfo.StartDate =
                UnixTime::FromSeconds(StorageNodeSecondsOrZero(static_cast<int64_t>(*certificate.startDate)));
        }
        if (certificate.endDate != nullptr) {
            access.CertificateInfo.EndDate =
                UnixTime::FromSeconds(StorageNodeSecondsOrZero(static_cast<int64_t>(*certificate.endDate)));
        }
    }
    node.StateInfo.State = StorageNodeStateFromString(wire.state);
    node.StateInfo.UsedStorage = static_cast<int64_t>(wire.usedStorage);
    node.StateInfo.TotalStorage = static_cast<int64_t>(wire.totalStorage);
    node.StateInfo.PrivilegedStorage = static_cast<int64_t>(wire.privilegedStorage);
    // The wire enumeration is a plain C enum that may hold any number: read
    // its bytes, not the enum, and check the range before it becomes ours.
    std::underlying_type_t<mansvc__StorageNodeMode> mode = 0;
    std::memcpy(&mode, &wire.modeInfo.mode, sizeof mode);
    // A number above OutOfService throws before the record is returned, so a partly built node is
    // never handed out.
    if (mode > static_cast<decltype(mode)>(StorageNodeMode::OutOfService)) {
        ThrowSpecificException105(MessageStream() << "Cannot convert storage node mode " << mode << ".");
    }
    node.ModeInfo.Mode = static_cast<StorageNodeMode::Enum>(mode);
    node.ModeInfo.Message = wire.modeInfo.message;
    return node;
}

mansvc_13_5_2__AddStorageNodeRequest AddStorageNodeRequestToSoap(const StorageNodeAccessInfo& access) {
    mansvc_13_5_2__AddStorageNodeRequest request;
    // Members are checked in the order StorageId, Name, Family, User, Password, Host. The first
    // missing one is named, and the later ones are not looked at.
    if (!access.StorageId.IsPresent()) {
        ThrowSpecificException105(MessageStream() << "AddStorageNode: the storage node has no StorageId.");
    }
    request.storageId = access.StorageId.Value();
    request.name = StorageNodeRequired(access.Name, "Name");
    request.family = StorageNodeRequired(access.Family, "Family");
    request.user = StorageNodeRequired(access.User, "User");
    request.password = StorageNodeRequired(access.Password, "Password");
    request.host = StorageNodeRequired(access.Host, "Host");
    // Path and both gateway hosts are optional. When absent, they keep the request's default
    // values.
    if (access.Path.IsPresent()) request.path = access.Path.Value();
    if (access.GatewayHost.IsPresent()) request.gatewayHost = access.GatewayHost.Value();
    if (access.HttpGatewayHost.IsPresent()) request.httpGatewayHost = access.HttpGatewayHost.Value();
    return request;
}

namespace {

// An absent size is left null. A present size is copied into memory from soap_malloc, which
// belongs to the context and is released with it. A failed allocation throws std::bad_alloc.
common__Size* StorageNodeSizeToSoap(const OptionalValue<int64_t>& value, struct soap* context) {
    if (!value.IsPresent()) return nullptr;
    auto* size = static_cast<common__Size*>(soap_malloc(context, sizeof(common__Size)));
    if (size == nullptr) throw std::bad_alloc();
    *size = value.Value();
    return size;
}

}  // namespace

mansvc_15_7_0__UpdateStorageNodeStateInfo StorageNodeStateToSoap(const StorageNodeStateInfo& state,
                                                                 struct soap* context) {
    if (!state.State.IsPresent()) {
        ThrowSpecificException105(MessageStream() << "UpdateStorageNodeState: the state is not given.");
    }
    mansvc_15_7_0__UpdateStorageNodeStateInfo wire;
    wire.state = StorageNodeStateToString(state.State.Value());
    wire.usedStorage = StorageNodeSizeToSoap(state.UsedStorage, context);
    wire.totalStorage = StorageNodeSizeToSoap(state.TotalStorage, context);
    wire.privilegedStorage = StorageNodeSizeToSoap(state.PrivilegedStorage, context);
    return wire;
}

namespace {

// The text must be both present and specified; otherwise the member is left null.
std::string* StorageNodeUpdateText(const NameText& text, struct soap* context) {
    if (!text.IsPresent() || !text.Value().IsSpecified()) return nullptr;
    return SoapClientContext::NewSoapText(context, text.Value().Get());
}

// For a plain optional string, presence alone decides, so a present empty string is still sent.
std::string* StorageNodeUpdateText(const OptionalValue<std::string>& text, struct soap* context) {
    return text.IsPresent() ? SoapClientContext::NewSoapText(context, text.Value()) : nullptr;
}

// Uses the same allocation rule as the sizes: null when absent, otherwise whole seconds in context
// memory, and std::bad_alloc if soap_malloc fails.
time_t* StorageNodeUpdateTime(const OptionalValue<UnixTime>& time, struct soap* context) {
    if (!time.IsPresent()) return nullptr;
    auto* wire = static_cast<time_t*>(soap_malloc(context, sizeof(time_t)));
    if (wire == nullptr) throw std::bad_alloc();
    *wire = static_cast<time_t>(time.Value().Seconds());
    return wire;
}

}  // namespace

mansvc_13_5_2__UpdateStorageNodeInfo StorageNodeUpdateToSoap(const StorageNodeAccessInfo& access,
                                                             struct soap* context) {
    mansvc_13_5_2__UpdateStorageNodeInfo wire;
    wire.family = StorageNodeUpdateText(access.Family, context);
    wire.user = StorageNodeUpdateText(access.User, context);
    wire.password = StorageNodeUpdateText(access.Password, context);
    wire.host = StorageNodeUpdateText(access.Host, context);
    wire.path = StorageNodeUpdateText(access.Path, context);
    wire.gatewayHost = StorageNodeUpdateText(access.GatewayHost, context);
    wire.httpGatewayHost = StorageNodeUpdateText(access.HttpGatewayHost, context);
    // The certificate part is allocated even when every member of it stays null.
    wire.certificateInfo = soap_new_mansvc__StorageNodeCertificateInfo(context);
    if (wire.certificateInfo == nullptr) throw std::bad_alloc();
    const StorageNodeCertificateInfo& certificate = access.CertificateInfo;
    // An empty certificate is treated as absent and is not encoded.
    if (certificate.Certificate.IsPresent() && !certificate.Certificate.Value().empty()) {
        wire.certificateInfo->certificate =
            SoapClientContext::NewSoapText(context, GetBase64Codec().Encode(certificate.Certificate.Value()));
    }
    wire.certificateInfo->startDate = StorageNodeUpdateTime(certificate.StartDate, context);
    wire.certificateInfo->endDate = StorageNodeUpdateTime(certificate.EndDate, context);
    return wire;
}

mansvc__StorageNodeModeInfo StorageNodeModeToSoap(const StorageNodeModeInfo& mode) {
    // An absent mode and a number outside Undefined..OutOfService both throw. The cast to the wire
    // enumeration happens only after this check.
    if (!mode.Mode.IsPresent() || mode.Mode.Value() < StorageNodeMode::Undefined ||
        mode.Mode.Value() > StorageNodeMode::OutOfService) {
        ThrowSpecificException105(MessageStream() << "UpdateStorageNodeMode: the mode is not one of the service's.");
    }
    mansvc__StorageNodeModeInfo wire;
    wire.mode = static_cast<mansvc__StorageNodeMode>(mode.Mode.Value());
    if (mode.Message.IsPresent()) wire.message = mode.Message.Value();
    return wire;
}
