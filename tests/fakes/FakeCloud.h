#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The records the fake keeps; plain values, converted to the wire types by
// the fake service.
struct FakeUser {
    int partnerId = 0;
    int userId = 0;
    int roleId = 0;
    std::string partnerName, userName, password;
};

struct FakePartner {
    int id = 0;
    int parentId = 0;
    std::string name;
    int level = 5;  // Reseller
    int locationId = 1;
};

struct FakeProduct {
    int id = 0;
    std::string name;
    int partnerId = 0;
};

struct FakeStorage {
    int id = 0;
    std::string name;
    int partnerId = 0;
    int locationId = 1;
};

struct FakeStorageNode {
    int id = 0;
    int storageId = 0;
    int locationId = 1;
    std::string name, family, user, password, host, path, gatewayHost, httpGatewayHost;
    std::string state = "Online";
    int64_t usedStorage = 0;
    int64_t totalStorage = 0;
    // Sent as the node's certificate when not empty.
    std::string certificate;
};

struct FakeAccount {
    int id = 0;
    std::string name, password;
    std::string token;  // "token-<id>" when left empty
    int partnerId = 0;
    int productId = 1;
    int locationId = 1;
    int homeNodeId = 0;
    // The storage nodes that hold the account's data; the home node alone when empty.
    std::vector<int> dataNodeIds;
    // Statistics values by column code ("US"), returned in listings.
    std::map<std::string, std::string> statistics;
};

struct FakeCustomColumn {
    int id = 0;
    int partnerId = 0;
    std::string name;
};

// An in-memory cloud: partners, users, storages, storage nodes, accounts
// and the visas handed out. Thread-safe; every port of the fake shares one.
class FakeCloud {
public:
    // Root partner 1, partner 12 "Acme" with user "admin" / "secret"
    // (user 3, role 2), storage 1 "Main" of Acme.
    FakeCloud();

    std::optional<FakeUser> CheckLogin(const std::string& partner, const std::string& user,
                                       const std::string& password) const;
    // Visas follow the service's layout: partner, user and role, a number,
    // a stamp, then five text tokens; every reply renews the visa.
    std::string IssueVisa(const FakeUser& user);
    std::optional<FakeUser> VisaOwner(const std::string& visa) const;
    // Every visa handed out so far becomes unknown (the service answers 1701).
    void ExpireVisas();

    // Double checks: Authenticate in stage 2 parks the user under an id.
    std::string StartDoubleCheck(const FakeUser& user);
    std::optional<FakeUser> TakeDoubleCheck(const std::string& authId);

    void AddUser(const FakeUser& user);
    void AddPartner(const FakePartner& partner);
    int AddStorage(FakeStorage storage);
    int AddStorageNode(FakeStorageNode node);
    int AddAccount(FakeAccount account);
    bool UpdateStorageNode(const FakeStorageNode& node);
    std::optional<FakePartner> Partner(int id) const;
    std::vector<FakePartner> Partners() const;
    std::vector<FakeStorage> Storages(int partnerId) const;
    std::vector<FakeStorageNode> StorageNodes(int storageId) const;
    std::optional<FakeStorageNode> StorageNode(int id) const;
    std::optional<FakeAccount> AccountByName(const std::string& name) const;
    std::vector<FakeAccount> Accounts(int partnerId) const;
    int AddCustomColumn(FakeCustomColumn column);
    std::vector<FakeCustomColumn> CustomColumns(int partnerId) const;
    int AddProduct(FakeProduct product);
    // Every product; the fake does not narrow them to a partner.
    std::vector<FakeProduct> Products() const;
    std::optional<FakeAccount> AccountById(int id) const;
    // The values last set per account id, by column id.
    void SetCustomColumnValues(int accountId, const std::map<int, std::string>& values);
    std::map<int, std::map<int, std::string>> CustomColumnValues() const;
    // Totals of the account statistics queries, by the query's filter text
    // and then by total expression ("COUNT(1)"); a total not set is left out.
    void SetStatisticsTotals(const std::string& filter, const std::map<std::string, std::string>& totals);
    std::map<std::string, std::string> StatisticsTotals(const std::string& filter) const;
    // Commands the reporting service received: "account command parameters".
    void RecordAccountCommand(const std::string& line);
    std::vector<std::string> AccountCommands() const;

private:
    mutable std::mutex m_mutex;
    std::vector<FakeUser> m_users;
    std::map<int, FakePartner> m_partners;
    std::map<int, FakeStorage> m_storages;
    std::map<int, FakeStorageNode> m_nodes;
    std::map<int, FakeAccount> m_accounts;
    std::map<std::string, FakeUser> m_visas;
    std::map<std::string, FakeUser> m_doubleChecks;
    std::vector<std::string> m_accountCommands;
    std::map<int, FakeCustomColumn> m_customColumns;
    std::map<int, FakeProduct> m_products;
    std::map<int, std::map<int, std::string>> m_customColumnValues;
    std::map<std::string, std::map<std::string, std::string>> m_statisticsTotals;
    int64_t m_stamp = 1000;
    int m_nextId = 100;
};
