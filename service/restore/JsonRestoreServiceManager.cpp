/*
 * Implements IRestoreServiceManager over an IJsonMethodCaller. Each method fills a Json::Value of
 * named params, passes it with the method's own name to JsonStub::Call, and turns the reply's
 * "result" into a return value. Whole enumerations are read by JsonStub::ReadList with the
 * record's Json reader. Paged queries go through ReadRestorePage, which reads the page's items and
 * token into a PageForwardIterator. Helpers in the unnamed namespace fix how ranges, time bounds
 * and scope flags are written, so each method sends them in one shape.
 */
#include "service/restore/JsonRestoreServiceManager.h"

#include "base/Exception.h"
#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/json/JsonStubs.h"
#include "service/restore/PageForwardIterator.h"
#include "service/restore/RestoreRecordsJson.h"

using namespace RestoreManager;
using JsonSerialization::WriteMember;

namespace {

// "dataRange" is always sent: null for the whole enumeration.
void WriteRestoreRange(const IRestoreServiceManager::Range& range, Json::Value& params) {
    // operator[] adds the member as null when absent, and writing Offset or Size turns it into an
    // object. Example: Offset 100 with no Size gives {"dataRange":{"Offset":100}}, while neither
    // half set leaves {"dataRange":null}.
    Json::Value& json = params["dataRange"];
    if (range.Offset.IsPresent()) json["Offset"] = Json::UInt64(range.Offset.Value());
    if (range.Size.IsPresent()) json["Size"] = Json::UInt64(range.Size.Value());
}

// Unlike dataRange, an absent bound is left out of params, not sent as null. A present one goes as
// its bare Count, so Count 5000 gives "timeBound":5000.
void WriteRestoreTimeBound(const OptionalValue<AbsoluteTime>& timeBound, Json::Value& params) {
    if (timeBound.IsPresent()) params["timeBound"] = Json::UInt64(timeBound.Value().Count);
}

// Writes the scope set through the names of RestoreNodeScopeNames under the key given. The two
// paged node queries use different keys, so the key is a parameter.
void WriteRestoreScopes(const OptionalValue<IRestoreServiceManager::NodeScopes>& scopes, const char* key,
                        Json::Value& params) {
    JsonSerialization::WriteOptionalFlagsMember(scopes, key, RestoreNodeScopeNames(), params);
}

// Builds the params of the four enumerations keyed by one id plus a range. Example: ("sessionId",
// 7, empty range) gives {"sessionId":7,"dataRange":null}.
Json::Value RestoreIdAndRange(const char* key, int32_t id, const IRestoreServiceManager::Range& range) {
    Json::Value params;
    WriteMember(id, key, params);
    WriteRestoreRange(range, params);
    return params;
}

// "result" holds an object (or null) with "ContinuationToken" and "Items".
template <typename T, typename Reader>
std::unique_ptr<IPartialForwardIterator<T>> ReadRestorePage(const Json::Value& result, Reader&& read) {
    // The whole page is read into this vector before the iterator exists, so nothing of the reply
    // is needed once this returns.
    std::vector<T> items;
    ContinuationToken token;
    JsonSerialization::ReadMemberWith(result, "result", [&](const Json::Value& page) {
        JsonSerialization::ReadMember(page, "ContinuationToken", token);
        JsonSerialization::ReadMemberWith(page, "Items", [&](const Json::Value& list) {
            JsonSerialization::ReadListWith(list, items, read);
        });
    });
    // The iterator keeps the token after its items run out, so a caller can drain the page first
    // and then ask for the next one.
    return std::make_unique<PageForwardIterator<T>>(std::move(items), std::move(token));
}

}  // namespace

// Takes no arguments, so its params are a null Json value.
std::unique_ptr<IForwardIterator<Session>> JsonRestoreServiceManager::EnumerateSessions() const {
    return JsonStub::ReadList<Session>(JsonStub::Call(m_caller, "EnumerateSessions", Json::Value()),
                                       &SessionJson::Read);
}

std::unique_ptr<IForwardIterator<CabinetInfo>> JsonRestoreServiceManager::EnumerateCabinets(
    const Range& dataRange) const {
    Json::Value params;
    WriteRestoreRange(dataRange, params);
    return JsonStub::ReadList<CabinetInfo>(JsonStub::Call(m_caller, "EnumerateCabinets", params),
                                           &CabinetInfoJson::Read);
}

std::unique_ptr<IForwardIterator<Node>> JsonRestoreServiceManager::EnumerateSessionNodes(
    int32_t sessionId, const Range& dataRange) const {
    return JsonStub::ReadList<Node>(
        JsonStub::Call(m_caller, "EnumerateSessionNodes", RestoreIdAndRange("sessionId", sessionId, dataRange)),
        &NodeJson::Read);
}

std::unique_ptr<IForwardIterator<Node>> JsonRestoreServiceManager::EnumerateRemovedSessionNodes(
    int32_t sessionId, const Range& dataRange) const {
    return JsonStub::ReadList<Node>(
        JsonStub::Call(m_caller, "EnumerateRemovedSessionNodes",
                       RestoreIdAndRange("sessionId", sessionId, dataRange)),
        &NodeJson::Read);
}

OptionalValue<Node> JsonRestoreServiceManager::GetRootNode(Plugin::Enum plugin,
                                                           const OptionalValue<AbsoluteTime>& timeBound) const {
    Json::Value params;
    // The plug-in is sent by its name from PluginNames, not by its number.
    JsonSerialization::WriteEnumMember(plugin, "plugin", PluginNames(), params);
    WriteRestoreTimeBound(timeBound, params);
    const Json::Value result = JsonStub::Call(m_caller, "GetRootNode", params);
    // A null "result" means the session has no root of that plug-in, not a
    // root with every member at its default.
    OptionalValue<Node> root;
    JsonSerialization::ReadMemberWith(result, "result", [&](const Json::Value& member) {
        // Leaves root absent; a Node is built only for a non-null member.
        if (member.isNull()) return;
        Node node;
        NodeJson::Read(member, node);
        root = node;
    });
    return root;
}

std::unique_ptr<IPartialForwardIterator<Node>> JsonRestoreServiceManager::GetNodeChildren(
    int32_t parentNodeId, const OptionalValue<AbsoluteTime>& timeBound, const OptionalValue<NodeScopes>& searchScope,
    const ContinuationToken& token) const {
    Json::Value params;
    WriteMember(parentNodeId, "parentNodeId", params);
    WriteRestoreTimeBound(timeBound, params);
    WriteRestoreScopes(searchScope, "searchScope", params);
    // The token goes back exactly as the previous page reported it.
    WriteMember(token, "continuationToken", params);
    return ReadRestorePage<Node>(JsonStub::Call(m_caller, "GetNodeChildren", params), &NodeJson::Read);
}

std::unique_ptr<IForwardIterator<Node>> JsonRestoreServiceManager::EnumerateNodesByName(
    const std::string& nodeName, const Range& dataRange) const {
    Json::Value params;
    WriteMember(nodeName, "nodeName", params);
    WriteRestoreRange(dataRange, params);
    return JsonStub::ReadList<Node>(JsonStub::Call(m_caller, "EnumerateNodesByName", params), &NodeJson::Read);
}

std::unique_ptr<IPartialForwardIterator<SliceWithPatchInfo>> JsonRestoreServiceManager::GetNodeSlices(
    int32_t nodeId, int32_t nodeVersion, SliceSearchScope::Enum searchScope, int32_t ordinal,
    const OptionalValue<int32_t>& endOrdinal, const ContinuationToken& token) const {
    Json::Value params;
    WriteMember(nodeId, "nodeId", params);
    WriteMember(nodeVersion, "nodeVersion", params);
    // Unlike the node queries, the slice scope is one value written by name, not a flag set.
    JsonSerialization::WriteEnumMember(searchScope, "searchScope", SliceSearchScopeNames(), params);
    WriteMember(ordinal, "ordinal", params);
    JsonSerialization::WriteOptionalIntMember(endOrdinal, "endOrdinal", params);
    WriteMember(token, "continuationToken", params);
    return ReadRestorePage<SliceWithPatchInfo>(JsonStub::Call(m_caller, "GetNodeSlices", params),
                                               &SliceWithPatchInfoJson::Read);
}

std::unique_ptr<IPartialForwardIterator<NodeWithFirstSlice>> JsonRestoreServiceManager::GetNodeChildrenWithFirstSlice(
    int32_t parentNodeId, const OptionalValue<AbsoluteTime>& timeBound, const OptionalValue<NodeScopes>& searchScope,
    const ContinuationToken& token) const {
    Json::Value params;
    WriteMember(parentNodeId, "parentNodeId", params);
    WriteRestoreTimeBound(timeBound, params);
    // This method sends its scope under "restoreNodeSearchScope" where GetNodeChildren uses
    // "searchScope"; renaming either key changes what the service receives.
    WriteRestoreScopes(searchScope, "restoreNodeSearchScope", params);
    WriteMember(token, "continuationToken", params);
    return ReadRestorePage<NodeWithFirstSlice>(JsonStub::Call(m_caller, "GetNodeChildrenWithFirstSlice", params),
                                               &NodeWithFirstSliceJson::Read);
}

std::unique_ptr<IForwardIterator<ErrorInfo>> JsonRestoreServiceManager::EnumerateErrors(
    int32_t sessionId, const Range& dataRange) const {
    return JsonStub::ReadList<ErrorInfo>(
        JsonStub::Call(m_caller, "EnumerateErrors", RestoreIdAndRange("sessionId", sessionId, dataRange)),
        &ErrorInfoJson::Read);
}

std::unique_ptr<IForwardIterator<ErrorDetailsInfo>> JsonRestoreServiceManager::EnumerateErrorDetails(
    int32_t errorId, const Range& dataRange) const {
    return JsonStub::ReadList<ErrorDetailsInfo>(
        JsonStub::Call(m_caller, "EnumerateErrorDetails", RestoreIdAndRange("errorId", errorId, dataRange)),
        &ErrorDetailsInfoJson::Read);
}

bool JsonRestoreServiceManager::VerifyEncryptionKeyHash(const std::string& encryptionKeyHash) const {
    Json::Value params;
    WriteMember(encryptionKeyHash, "encryptionKeyHash", params);
    const Json::Value result = JsonStub::Call(m_caller, "VerifyEncryptionKeyHash", params);
    // No answer is no confirmation: a missing "result" fails like a null one.
    JsonSerialization::RequireObject(result, "result");
    // Throwing here means false is returned only for a "result" that reads as false, never for a
    // reply that carried no answer.
    if (JsonSerialization::FindMember(result, "result") == nullptr) {
        throw Exception("Protocol error: Malformed result", 211);
    }
    return JsonStub::ReadValue<bool>(result);
}
