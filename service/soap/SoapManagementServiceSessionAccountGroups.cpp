#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"

int32_t SoapManagementServiceSession::AddAccountGroup(const AccountGroupInfo& /*accountGroup*/) {
    throw NotImplementedException("SoapManagementServiceSession::AddAccountGroup");
}

void SoapManagementServiceSession::ModifyAccountGroup(const AccountGroupInfo& /*accountGroup*/) {
    throw NotImplementedException("SoapManagementServiceSession::ModifyAccountGroup");
}

void SoapManagementServiceSession::RemoveAccountGroup(int32_t /*id*/) {
    throw NotImplementedException("SoapManagementServiceSession::RemoveAccountGroup");
}

AccountGroupInfo SoapManagementServiceSession::GetAccountGroup(int32_t /*id*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAccountGroup");
}

std::unique_ptr<IForwardIterator<AccountGroupInfo>> SoapManagementServiceSession::EnumerateAccountGroups(
    int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAccountGroups");
}
