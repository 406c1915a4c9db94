/*
 * Sends account-creation, takeover, reinstallation and encryption-key requests to management nodes
 * and turns their replies or errors into statuses. Creation and takeover build a query from
 * optional statistics and labels and read JSON replies, without taking the mutex or authenticating
 * first. Reinstallation and the key calls lock the recursive mutex, call EnsureAuthenticated and
 * use token URIs. Each call maps errors differently: creation turns a node refusal into a status,
 * takeover turns every outcome except success into an exception, and key verification swallows
 * only selected error codes.
 */
#include "base/Exception.h"
#include "core/logging/LogRecord.h"
#include "core/util/Scrambler.h"
#include "model/StatisticsFields.h"
#include "net/management/HttpManagementService.h"
#include "net/management/ManagementNodeExceptions.h"
#include "net/management/NodeReplyJson.h"
#include "net/management/RunOnManagementNodes.h"
#include "net/management/StatisticsQuery.h"

namespace {

// These are statistics field numbers that TakeoverAccount fills from optional parameters.
constexpr int32_t kFieldAccountNameAlias = 2;
constexpr int32_t kFieldProductId = 9;
constexpr int32_t kFieldProductName = 10;
constexpr int32_t kFieldProfileId = 54;
constexpr int32_t kFieldProfileName = 56;
// These error codes are compared with Code() of the caught exception in VerifyEncryptionKey.
constexpr int32_t kErrorAborted = 104;
constexpr int32_t kErrorInvalidParameter = 105;
constexpr const char kRequestLimitText[] = "You have reached the limit of requests";

void SetOptionalStatistic(StatisticsValues& statistics, int32_t field, const OptionalText& value) {
    // An absent value leaves the field unset rather than setting it to empty text.
    if (value) statistics.Set(field, Variant(*value));
}

void ReadOptionalTextMember(const Json::Value& document, const char* member, OptionalText& value) {
    // A missing member leaves value untouched. CreateAccount passes freshly built fields, so
    // absent members stay unset.
    if (document.isMember(member)) value = ReadNodeReplyText(document, member);
}

}  // namespace

UnattendedAccountCreationStatus HttpManagementService::CreateAccount(
    const StatisticsValues& statistics, const OptionalText& labels, const std::string& signingKey,
    UnattendedAccountCreationResult& result) {
    UnattendedAccountCreationStatus status = UnattendedAccountCreationStatus::Created;
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        Uri uri = MakeUriWithStatistics(NodeRequestUri(node, "unattended_create_account"), statistics);
        if (labels) uri.AddQueryParameter({"labels", *labels});
        // The signature is added after every other parameter, using the caller's key.
        uri.AddSignature("signature", signingKey);
        std::string body;
        try {
            body = GetFromNode(node, uri);
        } catch (const ManagementNodeHelper::ManagementNodeException& refusal) {
            LogRecordStart(LogLevel::Warning)
                << "Unattended account creation failed: " << refusal.what();
            status = UnattendedAccountCreationStatus::Refused;
            return;
        }
        Json::Value document;
        if (!ParseNodeReplyJson(body, document) || !document.isObject()) {
            throw Exception("Failed to deserialize UnattendedAccountCreationResult", 101);
        }
        UnattendedAccountCreationResult created;
        ReadOptionalTextMember(document, "User", created.User);
        ReadOptionalTextMember(document, "Password", created.Password);
        ReadOptionalTextMember(document, "EncryptionKey", created.EncryptionKey);
        // result is only overwritten once the reply has parsed as an object, so a refused or
        // malformed reply leaves the caller's result as it was.
        result = std::move(created);
        // Resetting to Created means a successful run after a refused one reports success.
        status = UnattendedAccountCreationStatus::Created;
    });
    return status;
}

AccountTakeoverHelper::Status HttpManagementService::TakeoverAccount(
    const TakeoverParameters& parameters) {
    // Precondition: a key without its hash is refused before any request is sent.
    if (parameters.EncryptionKey && !parameters.EncryptionKeyHash) {
        throw SpecificException<105>("Must provide encryptionKeyHash along with encryptionKey");
    }
    StatisticsValues statistics;
    // The statistics are built once, outside the lambda, and reused on every run of it.
    SetOptionalStatistic(statistics, kFieldProfileId, parameters.ProfileId);
    SetOptionalStatistic(statistics, kFieldProfileName, parameters.ProfileName);
    SetOptionalStatistic(statistics, kFieldProductId, parameters.ProductId);
    SetOptionalStatistic(statistics, kFieldProductName, parameters.ProductName);
    SetOptionalStatistic(statistics, kFieldAccountNameAlias, parameters.AccountNameAlias);

    AccountTakeoverHelper::Status status = AccountTakeoverHelper::Status::Other;
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        Uri uri = NodeRequestUri(node, "account_takeover");
        uri.AddQueryParameter({"accountName", parameters.AccountName});
        uri.AddQueryParameter({"accountPassword", parameters.AccountPassword});
        uri.AddQueryParameter({"partnerUid", parameters.PartnerUid});
        uri = MakeUriWithStatistics(uri, statistics);
        if (parameters.Labels) uri.AddQueryParameter({"labels", *parameters.Labels});
        // The scrambled key, its hash and a signature are added only when a key is given, so a
        // takeover without a key sends no signature.
        if (parameters.EncryptionKey) {
            Scrambler scrambler;
            uri.AddQueryParameter({"encryptionKey", scrambler.Scramble(*parameters.EncryptionKey)});
            uri.AddQueryParameter(
                {"encryptionKeyHash", scrambler.Scramble(*parameters.EncryptionKeyHash)});
            uri.AddSignature("signature", "");
        }
        Json::Value document;
        if (!ParseNodeReplyJson(GetFromNode(node, uri), document) || !document.isObject()) {
            throw Exception("Failed to deserialize AccountTakeoverHelper::Status", 101);
        }
        const Json::Value& value = document["Status"];
        if (!value.isNull() && !value.isIntegral()) {
            throw Exception("Failed to deserialize AccountTakeoverHelper::Status", 101);
        }
        // Mapping: a missing or null Status counts as 0 and gives Other; 1 gives TakenOver, 2
        // gives NotAllowed, and any other integer gives Other. A non-integral value, such as "1"
        // as text, throws.
        const int64_t number = value.isNull() ? 0 : value.asInt64();
        status = number == 1   ? AccountTakeoverHelper::Status::TakenOver
                 : number == 2 ? AccountTakeoverHelper::Status::NotAllowed
                               : AccountTakeoverHelper::Status::Other;
    });
    // Only TakenOver is ever returned: NotAllowed throws code 105 and Other throws code 101.
    if (status == AccountTakeoverHelper::Status::NotAllowed) {
        throw SpecificException<105>("Takeover is not allowed");
    }
    if (status != AccountTakeoverHelper::Status::TakenOver) {
        throw Exception("Failed to perform account takeover", 101);
    }
    return status;
}

std::string HttpManagementService::Reinstall(const std::string& passphrase) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EnsureAuthenticated();
    std::string body;
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        Uri uri = TokenRequestUri(node, "reinstallation");
        uri.AddQueryParameter({"passphrase", passphrase});
        uri.AddSignature("signature", "");
        body = GetFromNode(node, uri);
    });
    // An empty key would let the caller go on without the account's key.
    const Json::Value document = ParseNodeReplyObject(body, "reinstallation");
    const std::string scrambled = ReadNodeReplyText(document, "EncryptionKey");
    if (scrambled.empty()) {
        throw SpecificException<105>(std::string(kManagementServicePrefix) +
                                     "Invalid management node response on \"reinstallation\" "
                                     "request: \"EncryptionKey\" is missing");
    }
    return UnscrambleValue(scrambled, nullptr);
}

void HttpManagementService::UploadEncryptionKey(const std::string& encryptionKeyHash) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EnsureAuthenticated();
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        Uri uri = TokenRequestUri(node, "upload_encryption_key");
        uri.AddQueryParameter({"encryptionKeyHash", encryptionKeyHash});
        uri.AddSignature("signature", "");
        // The reply is ignored; only a thrown error signals failure.
        GetFromNode(node, uri);
    });
}

EncryptionKeyStatus HttpManagementService::VerifyEncryptionKey(const std::string& encryptionKeyHash) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EnsureAuthenticated();
    EncryptionKeyStatus status = EncryptionKeyStatus::Unknown;
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        Uri uri = TokenRequestUri(node, "verify_encryption_key");
        uri.AddQueryParameter({"encryptionKeyHash", encryptionKeyHash});
        uri.AddSignature("signature", "");
        try {
            GetFromNode(node, uri);
            status = EncryptionKeyStatus::Accepted;
        } catch (const Exception& failure) {
            // For example, code 105 returns InvalidParameter. Code 104 returns Aborted unless the
            // message contains the request-limit text, in which case it is rethrown. Any other
            // code is rethrown.
            if (failure.Code() == kErrorInvalidParameter) {
                status = EncryptionKeyStatus::InvalidParameter;
            } else if (failure.Code() == kErrorAborted) {
                status = EncryptionKeyStatus::Aborted;
                if (std::string(failure.what()).find(kRequestLimitText) != std::string::npos) throw;
            } else {
                throw;
            }
        }
    });
    return status;
}
