/*
 * Creates one backup account for each line of an import file, each line holding a device name, a
 * password and optionally a product and a partner, separated by "|". Execute reads the whole file,
 * opens a SOAP management session and hands the lines to ImportAccounts. ImportAccounts lists the
 * logged-in partner's products and partners once and indexes both by name, then resolves and adds
 * each line on its own. A failed line is logged and counted while the others go on, and the count
 * of failed lines then goes to ImportFileLines::ReportFailedLines.
 */
#include "commands/cloud/ImportAccountsCommand.h"

#include <map>

#include "service/session/ManagementSessionOpener.h"
#include "commands/cloud/CloudSessionSupport.h"
#include "commands/cloud/ImportFileLines.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "model/Editions.h"

namespace cloud {

namespace {

// Partner names may spell the document edition by its own name, in either
// case of its first letter; the service knows it by its display name.
struct EditionAlias {
    const char* spelling;
    StockKeepingUnit::Enum edition;
};
// Compared after NormalizePartnerName has cut the name down to its part after the last "-". A
// match is replaced by StockKeepingUnitToString of the edition, and any other spelling is kept as
// written.
const EditionAlias kImportEditionAliases[] = {
    {"Quenmoor", StockKeepingUnit::Quenmoor},
    {"quenmoor", StockKeepingUnit::Quenmoor},
};

// Partner name that stands for the logged-in partner itself; NormalizePartnerName also returns it
// for an empty partner field.
const std::string kRootPartner = "root";

template <typename Record>
std::map<std::string, Record> ByName(IForwardIterator<Record>& items) {
    std::map<std::string, Record> table;
    Record item;
    while (items.Next(item)) {
        // The first of two records of one name is kept.
        table.emplace(item.Name.Get(), item);
    }
    return table;
}

// Works like ByName and keeps the first of equal names, but partner records hold their name as an
// optional value, so it is read through Value().
std::map<std::string, PartnerInfo> PartnersByName(IForwardIterator<PartnerInfo>& items) {
    std::map<std::string, PartnerInfo> table;
    PartnerInfo item;
    while (items.Next(item)) table.emplace(item.Name.Value().Get(), item);
    return table;
}

void LogImport(const std::string& text) { LogRecordStart(LogLevel::Log) << text; }

}  // namespace

ImportAccountsCommand::ImportAccountsCommand() {
    CommandLine::AddStringArgument(m_arguments, "import-file-name",
                                   &ImportAccountsCommandArguments::importFileName)
        .ValueName("<PATH>")
        .Description("import-file format: DeviceName|DevicePassword|DeviceProduct");
}

std::string ImportAccountsCommand::Description(bool) const { return "Import account on server."; }

void ImportAccountsCommand::Execute(bool, const ImportAccountsCommandArguments& record) {
    // The whole file is read before the log-in: an unreadable file fails
    // the command instead of importing part of it.
    const std::vector<std::string> lines = ImportFileLines::Read(record.importFileName);
    // Opened only after the file is read; the holder keeps the session alive until
    // ReportFailedLines has run.
    std::unique_ptr<ManagementSessionHolder> holder = OpenManagementSession(ManagementProtocol::Soap);
    ImportFileLines::ReportFailedLines(ImportAccounts(holder->GetSession(), lines), lines.size());
}

// Keeps a name that starts with "St" as written, and otherwise lowers only a leading "W" or "S";
// an empty field means "workstation". For example "Workstation" gives "workstation", "Server"
// gives "server", and both "Storage" and "Laptop" stay as they are. The result must match a
// product name exactly.
std::string NormalizeProductName(const std::string& product) {
    if (product.empty()) return "workstation";
    std::string name = product;
    if (name.compare(0, 2, "St") != 0) {
        if (name[0] == 'W') name[0] = 'w';
        if (name[0] == 'S') name[0] = 's';
    }
    return name;
}

// An empty field gives kRootPartner. Otherwise "acme-quenmoor" is cut to "quenmoor" and then
// replaced by the edition's display name, "x-y-z" gives "z", and a name without "-" is kept whole
// for the alias check.
std::string NormalizePartnerName(const std::string& partner) {
    if (partner.empty()) return kRootPartner;
    std::string name = partner;
    // Only the part after the last "-" names the partner.
    const size_t dash = name.rfind('-');
    if (dash != std::string::npos) name = name.substr(dash + 1);
    for (const EditionAlias& alias : kImportEditionAliases) {
        if (name == alias.spelling) return StockKeepingUnitToString(alias.edition);
    }
    return name;
}

// Products and partners are listed once, before the loop, so a failure there propagates out of
// this function with no line tried. Inside the loop, a std::exception is caught and only that line
// counts as failed.
size_t ImportAccounts(ISoapManagementServiceSession& session, const std::vector<std::string>& lines) {
    const int32_t partnerId = CloudSessionSupport::CurrentPartnerId(session);
    LogImport("Getting information about products and accounts...");
    FeatureMap restrictions;
    auto productItems = session.EnumerateProducts(partnerId, true, restrictions);
    PartnerFieldSet fields;
    fields.Set(PartnerFieldType::Name).Set(PartnerFieldType::LocationId);
    // Each partner is requested with just its name, which keys the table, and its location, which
    // goes into the account.
    auto partnerItems = session.EnumeratePartners(partnerId, true, fields);
    LogImport("Succeed!");
    const std::map<std::string, PartnerInfo> partners = PartnersByName(*partnerItems);
    const std::map<std::string, ProductInfo> products = ByName(*productItems);

    size_t added = 0;
    for (size_t index = 0; index < lines.size(); ++index) {
        const size_t number = index + 1;
        try {
            // Gives at most four fields, the fourth running to the end of the line; a line without
            // "|" (a blank line included) gets no fields and fails. "dev1|secret" gives two
            // fields, so product and partner fall back to "workstation" and the root partner.
            const auto fields = ImportFileLines::Split(lines[index], "|", 4);
            if (!fields) {
                LogImport("Operation failed: wrong account information format in line " + std::to_string(number) +
                          ".");
                continue;
            }
            AccountInfo account;
            account.Name = OptionalNonEmptyString((*fields)[0]);
            account.Password = OptionalNonEmptyString((*fields)[1]);
            // The password stays out of the log.
            LogImport("Adding account " + (*fields)[0] + ".");
            const std::string product = NormalizeProductName(fields->size() > 2 ? (*fields)[2] : std::string());
            const std::string partner = NormalizePartnerName(fields->size() > 3 ? (*fields)[3] : std::string());
            const auto foundProduct = products.find(product);
            if (foundProduct == products.end()) {
                LogImport("Operation failed: product " + product + " specified for account in line " +
                          std::to_string(number) + " doesn't exist. Moving to next account.");
                continue;
            }
            PartnerInfo owner;
            // The root partner is fetched by id for each such line; it is not looked up in the
            // partner table.
            if (partner == kRootPartner) {
                owner = session.GetPartnerInfoById(partnerId);
            } else {
                const auto foundPartner = partners.find(partner);
                if (foundPartner == partners.end()) {
                    LogImport("Operation failed: partner " + partner + " specified for account in line " +
                              std::to_string(number) + " doesn't exist. Moving to next account.");
                    continue;
                }
                owner = foundPartner->second;
            }
            account.PartnerId = owner.Id;
            account.LocationId = owner.LocationId;
            // A product without an id is sent as product 0.
            account.ProductId = foundProduct->second.Id.IsPresent() ? foundProduct->second.Id.Value() : 0;
            const StorageNodeInfo noHomeNode;
            session.AddAccount(account, &noHomeNode, nullptr);
            LogImport("Operation succeeded.");
            // Reached only after AddAccount has returned; an exception from it skips this
            // increment, so the line counts as failed.
            ++added;
        } catch (const std::exception& failure) {
            LogImport(std::string("Operation failed: ") + failure.what());
        }
    }
    LogImport(std::to_string(added) + " accounts have been added successfully, " +
              std::to_string(lines.size() - added) + " failed.");
    // Every line not added counts as failed, format errors and unknown names included: 10 lines
    // with 7 added return 3.
    return lines.size() - added;
}

}  // namespace cloud
