/*
 * Sets two custom column values, company name and contract name, on existing accounts listed one
 * per line in a delimited file. Execute reads the whole file, opens a SOAP session and passes the
 * lines, with the delimiter (";" unless given), to ImportCompanyAndContractNames. That function
 * first maps the partner's custom column names to ids and stops with error 101 if either column is
 * missing. It then looks up each line's account by its first two fields and updates its values,
 * logging and counting a failed line and going on with the next.
 */
#include "commands/cloud/ImportCompanyAndContractNameCommand.h"

#include <map>

#include "base/Exception.h"
#include "service/session/ManagementSessionOpener.h"
#include "commands/cloud/CloudSessionSupport.h"
#include "commands/cloud/ImportFileLines.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

namespace cloud {

namespace {

const std::string kCompanyNameColumn = "Company name";
const std::string kContractNameColumn = "Contract name";

void LogColumnsImport(const std::string& text) { LogRecordStart(LogLevel::Log) << text; }

// Both columns must exist: values sent under a column that is not there
// would be refused or, worse, land in another column.
int32_t ColumnId(const std::map<std::string, int32_t>& columns, const std::string& name) {
    const auto found = columns.find(name);
    if (found == columns.end()) {
        throw Exception("ImportCompanyAndContractNameCommand::Execute: The partner has no custom column \"" +
                            name + "\".",
                        101);
    }
    return found->second;
}

}  // namespace

ImportCompanyAndContractNameCommand::ImportCompanyAndContractNameCommand() {
    CommandLine::AddStringArgument(m_arguments, "import-file-name",
                                   &ImportCompanyAndContractNameCommandArguments::importFileName)
        .ValueName("<PATH>");
    CommandLine::AddStringArgument(m_arguments, "delimiter",
                                   &ImportCompanyAndContractNameCommandArguments::delimiter)
        .ValueName("<STRING>")
        .Optional();
}

std::string ImportCompanyAndContractNameCommand::Description(bool) const { return std::string(); }

void ImportCompanyAndContractNameCommand::Execute(
    bool, const ImportCompanyAndContractNameCommandArguments& record) {
    const std::vector<std::string> lines = ImportFileLines::Read(record.importFileName);
    std::unique_ptr<ManagementSessionHolder> holder = OpenManagementSession(ManagementProtocol::Soap);
    ImportFileLines::ReportFailedLines(ImportCompanyAndContractNames(holder->GetSession(), lines, record.delimiter),
                                       lines.size());
}

size_t ImportCompanyAndContractNames(ISoapManagementServiceSession& session,
                                     const std::vector<std::string>& lines, const std::string& delimiter) {
    const int32_t partnerId = CloudSessionSupport::CurrentPartnerId(session);
    LogColumnsImport("Getting information about custom columns...");
    auto items = session.EnumerateCustomColumns(partnerId);
    LogColumnsImport("Succeed!");
    std::map<std::string, int32_t> columns;
    CustomColumnInfo column;
    while (items->Next(column)) {
        // A column without an id is stored as 0; of two columns with the same name, the first is
        // kept.
        columns.emplace(column.Name.Value().Get(), column.Id.IsPresent() ? column.Id.Value() : 0);
    }
    const int32_t companyColumn = ColumnId(columns, kCompanyNameColumn);
    const int32_t contractColumn = ColumnId(columns, kContractNameColumn);

    size_t modified = 0;
    for (size_t index = 0; index < lines.size(); ++index) {
        try {
            // The fields are the account name, the second value passed to GetAccountInfo, the
            // company name and the contract name. The fourth runs to the end of the line, so with
            // ";" the line "acct;pw;Acme;C-1;x" sets the contract to "C-1;x".
            const auto fields = ImportFileLines::Split(lines[index], delimiter, 4);
            if (!fields) {
                LogColumnsImport("Operation failed: wrong account information format in line " +
                                 std::to_string(index + 1) + ".");
                continue;
            }
            const std::string& name = (*fields)[0];
            LogColumnsImport("Modifying account " + name + ".");
            CustomColumnValues values;
            // Both values are sent every time: "acct;pw;Acme" sets company "Acme" and an empty
            // contract name.
            values[contractColumn] = fields->size() > 3 ? (*fields)[3] : std::string();
            // One column for both: the company name wins.
            values[companyColumn] = fields->size() > 2 ? (*fields)[2] : std::string();
            // A throw here leaves this line's try block, so nothing is updated and the line counts
            // as failed.
            const AccountInfo account = session.GetAccountInfo(name, (*fields)[1], nullptr);
            // An account without an id is updated as id 0.
            session.UpdateAccountCustomColumnValues(account.Id.IsPresent() ? account.Id.Value() : 0, values);
            LogColumnsImport("Operation succeeded.");
            ++modified;
        } catch (const std::exception& failure) {
            LogColumnsImport(std::string("Operation failed: ") + failure.what());
        }
    }
    LogColumnsImport(std::to_string(modified) + " accounts have been modified successfully, " +
                     std::to_string(lines.size() - modified) + " failed.");
    // The count includes lines that failed to split as well as lines that failed to update.
    return lines.size() - modified;
}

}  // namespace cloud
