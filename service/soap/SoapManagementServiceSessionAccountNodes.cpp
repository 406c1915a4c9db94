#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"

std::unique_ptr<IForwardIterator<int32_t>> SoapManagementServiceSession::EnumerateEverHostedAccounts(
    int32_t /*storageNodeId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateEverHostedAccounts");
}

int32_t SoapManagementServiceSession::AddAccountNode(const AccountNodeInfo& /*accountNodeInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::AddAccountNode");
}

void SoapManagementServiceSession::RemoveAccountNode(int32_t /*accountNodeId*/) {
    throw NotImplementedException("SoapManagementServiceSession::RemoveAccountNode");
}

AccountNodeInfo SoapManagementServiceSession::GetAccountNodeInfo(int32_t /*accountNodeId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAccountNodeInfo");
}

AccountNodeInfo SoapManagementServiceSession::GetAccountNodeInfoByGuid(const std::string& /*nodeGuid*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAccountNodeInfoByGuid");
}

void SoapManagementServiceSession::ReserveStorageOnAccountNode(const std::string& /*nodeGuid*/,
                                                               int64_t /*reservedSize*/) {
    throw NotImplementedException("SoapManagementServiceSession::ReserveStorageOnAccountNode");
}

std::unique_ptr<IForwardIterator<AccountNodeInfo>> SoapManagementServiceSession::EnumerateAccountNodesByAccountId(
    int32_t /*accountId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAccountNodesByAccountId");
}

void SoapManagementServiceSession::RelocateAccountNode(int32_t /*accountId*/, int32_t /*fromStorageNodeId*/,
                                                       int32_t /*toStorageNodeId*/) {
    throw NotImplementedException("SoapManagementServiceSession::RelocateAccountNode");
}

void SoapManagementServiceSession::RelocateAccountNodeByToken(const std::string& /*token*/,
                                                              int32_t /*fromStorageNodeId*/,
                                                              int32_t /*toStorageNodeId*/) {
    throw NotImplementedException("SoapManagementServiceSession::RelocateAccountNodeByToken");
}
