/*
 * Converts between the account and add-account records and the records the SOAP layer sends and
 * receives. Optional members go out as pointers into memory held by the soap context and come back
 * as values only when their pointer is set. Outgoing text is left out when the value is absent or
 * not specified. AddAccountRequestToSoap refuses, before anything is sent, an account that lacks a
 * partner, product or location id.
 */
#include "service/soap/SoapAccountConverters.h"

#include <new>

#include "base/Exception.h"
#include "service/soap/SoapClientContext.h"

namespace {

// A wire value of -1 reads as 0. For example, a creationTime of -1 becomes
// UnixTime::FromSeconds(0), while 1700 stays 1700.
int64_t AccountSecondsOrZero(int64_t value) { return value == -1 ? 0 : value; }

// Returns nullptr for an absent value, so the member is left out of the message. Otherwise it
// returns a copy cast to the wire type, held by the context.
template <typename Wire, typename Value>
Wire* AccountWireValue(const OptionalValue<Value>& value, struct soap* context) {
    if (!value.IsPresent()) return nullptr;
    auto* wire = static_cast<Wire*>(soap_malloc(context, sizeof(Wire)));
    // Throws std::bad_alloc when the context cannot allocate, so a set member is never written
    // through a null pointer.
    if (wire == nullptr) throw std::bad_alloc();
    *wire = static_cast<Wire>(value.Value());
    return wire;
}

// Text that is absent, or present but not specified, goes out as a null pointer.
std::string* AccountWireText(const NameText& text, struct soap* context) {
    if (!text.IsPresent() || !text.Value().IsSpecified()) return nullptr;
    return SoapClientContext::NewSoapText(context, text.Value().Get());
}

// A null pointer gives a NameText that is not present, so the caller can tell a missing member
// from a text it received.
NameText AccountNameText(const std::string* text) {
    NameText value;
    if (text != nullptr) value = OptionalNonEmptyString(*text);
    return value;
}

// Returns the id, or throws through ThrowSpecificException105 with a message such as "AddAccount:
// the account has no PartnerId.".
int32_t AccountRequiredId(const OptionalValue<int32_t>& id, const char* member) {
    if (!id.IsPresent()) {
        ThrowSpecificException105(MessageStream() << "AddAccount: the account has no " << member << ".");
    }
    return id.Value();
}

}  // namespace

// Each wire pointer is checked, so members the response leaves out keep whatever the caller had
// already set in account.
void AccountInfoFromSoap(const mansvc_15_7_1__AccountInfo& wire, AccountInfo& account) {
    if (wire.id != nullptr) account.Id = *wire.id;
    if (wire.name != nullptr) account.Name = AccountNameText(wire.name);
    if (wire.nameAlias != nullptr) account.NameAlias = AccountNameText(wire.nameAlias);
    if (wire.password != nullptr) account.Password = AccountNameText(wire.password);
    if (wire.token != nullptr) account.Token = AccountNameText(wire.token);
    if (wire.partnerId != nullptr) account.PartnerId = *wire.partnerId;
    if (wire.productId != nullptr) account.ProductId = *wire.productId;
    if (wire.locationId != nullptr) account.LocationId = *wire.locationId;
    if (wire.creationTime != nullptr) {
        account.CreationTime = UnixTime::FromSeconds(AccountSecondsOrZero(static_cast<int64_t>(*wire.creationTime)));
    }
    if (wire.expirationTime != nullptr) {
        account.ExpirationTime =
            UnixTime::FromSeconds(AccountSecondsOrZero(static_cast<int64_t>(*wire.expirationTime)));
    }
    // Uses the same -1 to 0 mapping as the two times, so a size of -1 arrives as 0.
    if (wire.expectedBackupSize != nullptr) {
        account.ExpectedBackupSize = AccountSecondsOrZero(static_cast<int64_t>(*wire.expectedBackupSize));
    }
    if (wire.accountGroupId != nullptr) account.AccountGroupId = *wire.accountGroupId;
    if (wire.storageId != nullptr) account.StorageId = *wire.storageId;
}

// The mapping is not symmetric: this direction sends values as they are and turns no 0 back into
// -1.
mansvc_15_7_1__AccountInfo AccountInfoToSoap(const AccountInfo& account, struct soap* context) {
    mansvc_15_7_1__AccountInfo wire;
    wire.id = AccountWireValue<common__Id>(account.Id, context);
    wire.name = AccountWireText(account.Name, context);
    wire.nameAlias = AccountWireText(account.NameAlias, context);
    wire.password = AccountWireText(account.Password, context);
    wire.token = AccountWireText(account.Token, context);
    wire.partnerId = AccountWireValue<common__Id>(account.PartnerId, context);
    wire.productId = AccountWireValue<common__Id>(account.ProductId, context);
    wire.locationId = AccountWireValue<common__Id>(account.LocationId, context);
    // The time is turned into whole seconds and wrapped in an OptionalValue so the shared helper
    // can allocate it. An absent time is never assigned here.
    if (account.CreationTime.IsPresent()) {
        wire.creationTime =
            AccountWireValue<common__DateTime>(OptionalValue<int64_t>(account.CreationTime.Value().Seconds()), context);
    }
    if (account.ExpirationTime.IsPresent()) {
        wire.expirationTime = AccountWireValue<common__DateTime>(
            OptionalValue<int64_t>(account.ExpirationTime.Value().Seconds()), context);
    }
    wire.expectedBackupSize = AccountWireValue<common__Size>(account.ExpectedBackupSize, context);
    wire.accountGroupId = AccountWireValue<int>(account.AccountGroupId, context);
    wire.storageId = AccountWireValue<int>(account.StorageId, context);
    return wire;
}

// The id and token are never copied into the request.
mansvc_15_7_1__AddAccountRequest AddAccountRequestToSoap(const AccountInfo& account, const ShortLinkInfo* downloadLink,
                                                         struct soap* context) {
    mansvc_15_7_1__AddAccountRequest request;
    request.name = AccountWireText(account.Name, context);
    request.nameAlias = AccountWireText(account.NameAlias, context);
    request.password = AccountWireText(account.Password, context);
    // The service's ids start at 1: an unset one would go out as 0, which
    // the request's own checks refuse with a protocol error. Name it instead.
    request.partnerId = AccountRequiredId(account.PartnerId, "PartnerId");
    request.productId = AccountRequiredId(account.ProductId, "ProductId");
    request.locationId = AccountRequiredId(account.LocationId, "LocationId");
    if (account.ExpirationTime.IsPresent()) {
        // Does the same as AccountWireValue, written out in place for the required-present case.
        request.expirationTime = static_cast<common__DateTime*>(soap_malloc(context, sizeof(common__DateTime)));
        if (request.expirationTime == nullptr) throw std::bad_alloc();
        *request.expirationTime = static_cast<common__DateTime>(account.ExpirationTime.Value().Seconds());
    }
    request.expectedBackupSize = AccountWireValue<common__Size>(account.ExpectedBackupSize, context);
    request.accountGroupId = AccountWireValue<int>(account.AccountGroupId, context);
    request.storageId = AccountWireValue<int>(account.StorageId, context);
    // When downloadLink is null, no download-link record is created. When it is not null, OsName
    // and OsType are each copied only if present.
    if (downloadLink != nullptr) {
        request.downloadLinkInfo = soap_new_mansvc__DownloadLinkInfo(context);
        if (downloadLink->OsName.IsPresent()) request.downloadLinkInfo->osName = downloadLink->OsName.Value();
        if (downloadLink->OsType.IsPresent()) request.downloadLinkInfo->osType = downloadLink->OsType.Value();
    }
    return request;
}

// accountId, name, password and token are copied straight across. verb and verbPin are taken only
// when the response carries them.
AddAccountInfo AddAccountInfoFromSoap(const mansvc__AddAccountResponse& wire) {
    AddAccountInfo added;
    added.Id = wire.accountId;
    added.Name = wire.name;
    added.Password = wire.password;
    added.Token = wire.token;
    if (wire.verb != nullptr) added.Verb = *wire.verb;
    if (wire.verbPin != nullptr) added.VerbPin = *wire.verbPin;
    return added;
}
