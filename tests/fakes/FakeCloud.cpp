#include "tests/fakes/FakeCloud.h"

FakeCloud::FakeCloud() {
    m_partners[1] = FakePartner{1, 0, "Root", 1};
    m_partners[12] = FakePartner{12, 1, "Acme", 5};
    m_users.push_back(FakeUser{12, 3, 2, "Acme", "admin", "secret"});
    m_storages[1] = FakeStorage{1, "Main", 12, 1};
}

std::optional<FakeUser> FakeCloud::CheckLogin(const std::string& partner, const std::string& user,
                                              const std::string& password) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const FakeUser& known : m_users) {
        if (known.partnerName == partner && known.userName == user && known.password == password) {
            return known;
        }
    }
    return std::nullopt;
}

std::string FakeCloud::IssueVisa(const FakeUser& user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t stamp = ++m_stamp;
    const std::string visa = std::to_string(user.partnerId) + "-" + std::to_string(user.userId) + "-" +
                             std::to_string(user.roleId) + "-0-" + std::to_string(stamp) + "-fake-" +
                             user.userName + "-" + user.partnerName + "-x-y";
    m_visas[visa] = user;
    return visa;
}

std::optional<FakeUser> FakeCloud::VisaOwner(const std::string& visa) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_visas.find(visa);
    if (found == m_visas.end()) {
        return std::nullopt;
    }
    return found->second;
}

void FakeCloud::ExpireVisas() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_visas.clear();
}

std::string FakeCloud::StartDoubleCheck(const FakeUser& user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string id = "auth-" + std::to_string(++m_nextId);
    m_doubleChecks[id] = user;
    return id;
}

std::optional<FakeUser> FakeCloud::TakeDoubleCheck(const std::string& authId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_doubleChecks.find(authId);
    if (found == m_doubleChecks.end()) {
        return std::nullopt;
    }
    FakeUser user = found->second;
    m_doubleChecks.erase(found);
    return user;
}

void FakeCloud::AddUser(const FakeUser& user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_users.push_back(user);
}

void FakeCloud::AddPartner(const FakePartner& partner) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_partners[partner.id] = partner;
}

int FakeCloud::AddStorage(FakeStorage storage) {
    std::lock_guard<std::mutex> lock(m_mutex);
    storage.id = ++m_nextId;
    m_storages[storage.id] = storage;
    return storage.id;
}

int FakeCloud::AddStorageNode(FakeStorageNode node) {
    std::lock_guard<std::mutex> lock(m_mutex);
    node.id = ++m_nextId;
    m_nodes[node.id] = node;
    return node.id;
}

int FakeCloud::AddAccount(FakeAccount account) {
    std::lock_guard<std::mutex> lock(m_mutex);
    account.id = ++m_nextId;
    if (account.token.empty()) account.token = "token-" + std::to_string(account.id);
    m_accounts[account.id] = account;
    return account.id;
}

bool FakeCloud::UpdateStorageNode(const FakeStorageNode& node) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_nodes.find(node.id);
    if (found == m_nodes.end()) {
        return false;
    }
    found->second = node;
    return true;
}

std::optional<FakePartner> FakeCloud::Partner(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_partners.find(id);
    if (found == m_partners.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<FakePartner> FakeCloud::Partners() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<FakePartner> partners;
    for (const auto& [id, partner] : m_partners) {
        partners.push_back(partner);
    }
    return partners;
}

std::vector<FakeStorage> FakeCloud::Storages(int partnerId) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<FakeStorage> storages;
    for (const auto& [id, storage] : m_storages) {
        if (storage.partnerId == partnerId) {
            storages.push_back(storage);
        }
    }
    return storages;
}

std::vector<FakeStorageNode> FakeCloud::StorageNodes(int storageId) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<FakeStorageNode> nodes;
    for (const auto& [id, node] : m_nodes) {
        if (node.storageId == storageId) {
            nodes.push_back(node);
        }
    }
    return nodes;
}

std::optional<FakeStorageNode> FakeCloud::StorageNode(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_nodes.find(id);
    if (found == m_nodes.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<FakeAccount> FakeCloud::AccountByName(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [id, account] : m_accounts) {
        if (account.name == name) {
            return account;
        }
    }
    return std::nullopt;
}

std::vector<FakeAccount> FakeCloud::Accounts(int partnerId) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<FakeAccount> accounts;
    for (const auto& [id, account] : m_accounts) {
        if (account.partnerId == partnerId) {
            accounts.push_back(account);
        }
    }
    return accounts;
}

void FakeCloud::RecordAccountCommand(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accountCommands.push_back(line);
}

std::vector<std::string> FakeCloud::AccountCommands() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accountCommands;
}

int FakeCloud::AddCustomColumn(FakeCustomColumn column) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (column.id == 0) {
        column.id = ++m_nextId;
    }
    m_customColumns[column.id] = column;
    return column.id;
}

int FakeCloud::AddProduct(FakeProduct product) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (product.id == 0) {
        product.id = ++m_nextId;
    }
    m_products[product.id] = product;
    return product.id;
}

std::vector<FakeProduct> FakeCloud::Products() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<FakeProduct> products;
    for (const auto& [id, product] : m_products) {
        products.push_back(product);
    }
    return products;
}

std::vector<FakeCustomColumn> FakeCloud::CustomColumns(int partnerId) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<FakeCustomColumn> columns;
    for (const auto& [id, column] : m_customColumns) {
        if (column.partnerId == partnerId) {
            columns.push_back(column);
        }
    }
    return columns;
}

std::optional<FakeAccount> FakeCloud::AccountById(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_accounts.find(id);
    if (found == m_accounts.end()) {
        return std::nullopt;
    }
    return found->second;
}

void FakeCloud::SetCustomColumnValues(int accountId, const std::map<int, std::string>& values) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_customColumnValues[accountId] = values;
}

std::map<int, std::map<int, std::string>> FakeCloud::CustomColumnValues() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_customColumnValues;
}

void FakeCloud::SetStatisticsTotals(const std::string& filter, const std::map<std::string, std::string>& totals) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statisticsTotals[filter] = totals;
}

std::map<std::string, std::string> FakeCloud::StatisticsTotals(const std::string& filter) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_statisticsTotals.find(filter);
    return found == m_statisticsTotals.end() ? std::map<std::string, std::string>() : found->second;
}
