/*
 * Keeps a table of named downgrade stages, each a member function that rewrites CodeBase table
 * files of one folder into "<folder>/downgrade_<stage>" through TableRewriter, RemoveTableField,
 * ShrinkTableField or a conversion function. The command needs at least one path and runs the one
 * given stage on each path in the order given, with a single TableDowngrader. For each path,
 * Downgrade checks that the path exists and that the stage is given and known, listing every stage
 * name otherwise, and then runs the handler while holding a writer lock named after the stage's
 * output folder.
 */
#include "commands/database/downgrade/RollbackTableChangesCommand.h"

#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "base/Exception.h"
#include "commands/database/DatabaseConverters.h"
#include "commands/database/downgrade/TableChangeEngine.h"
#include "commands/database/downgrade/TableConversions.h"
#include "core/logging/AssertionHook.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/WriterLock.h"

namespace cloud {

namespace {

// The stages by name; each takes one folder one release step back.
class TableDowngrader {
public:
    using Handler = void (TableDowngrader::*)(const std::string& stage, const std::string& path);

    // Registers every stage under its "<from>_to_<to>" name.
    TableDowngrader();
    // Checks path, then stage; errors are code 101 for the path and 105 for the stage.
    void Downgrade(const std::string& stage, const std::string& path);

private:
    // Adds one name to both the handler map and the name set.
    void AddStage(const std::string& stage, Handler handler);
    // Comma-joined names in std::set order, which is plain text order: "16.10_to_16.9" comes
    // before "16.2_to_15.12".
    std::string StageList() const;

    void Downgrade_13_5(const std::string& stage, const std::string& path);
    void Downgrade_14_1(const std::string& stage, const std::string& path);
    void Downgrade_15_0(const std::string& stage, const std::string& path);
    void Downgrade_15_7(const std::string& stage, const std::string& path);
    void Downgrade_15_7_CommonStatHistory(const std::string& stage, const std::string& path);
    void Downgrade_15_11(const std::string& stage, const std::string& path);
    void Downgrade_16_2(const std::string& stage, const std::string& path);
    void Downgrade_16_3(const std::string& stage, const std::string& path);
    void Downgrade_16_3_Notification(const std::string& stage, const std::string& path);
    void Downgrade_16_4(const std::string& stage, const std::string& path);
    void Downgrade_16_5(const std::string& stage, const std::string& path);
    void Downgrade_16_5_1(const std::string& stage, const std::string& path);
    void Downgrade_16_8(const std::string& stage, const std::string& path);
    void Downgrade_16_9(const std::string& stage, const std::string& path);
    void Downgrade_16_10(const std::string& stage, const std::string& path);
    void Downgrade_17_0(const std::string& stage, const std::string& path);
    void Downgrade_17_5(const std::string& stage, const std::string& path);
    void Downgrade_17_5_1(const std::string& stage, const std::string& path);
    void Downgrade_17_6_0(const std::string& stage, const std::string& path);
    void Downgrade_17_7(const std::string& stage, const std::string& path);
    void Downgrade_17_8(const std::string& stage, const std::string& path);
    void Downgrade_17_9(const std::string& stage, const std::string& path);

    // Each lambda captures this, so a TableDowngrader must stay where it was built; a copy would
    // still call into the original object.
    std::map<std::string, std::function<void(const std::string&, const std::string&)>> m_handlers;
    // Same names as the map keys; used for the duplicate check and the listing.
    std::set<std::string> m_stages;
};

// Both removals go into one rewriter, so the table is rewritten once with the two changes. The
// argument order is path, stage, table, unlike the handlers' stage, path.
void RemoveManufacAndModelFields(const std::string& path, const std::string& stage,
                                 const std::string& table) {
    TableRewriter rewriter(path, stage);
    rewriter.AddChange(table, MakeRemoveChange("Manufac"));
    rewriter.AddChange(table, MakeRemoveChange("Model"));
    rewriter.Apply();
}

TableDowngrader::TableDowngrader() {
    // The name before "_to_" is the release the folder is in, the one after it the release the
    // stage produces.
    AddStage("13.5_to_13.3", &TableDowngrader::Downgrade_13_5);
    AddStage("14.1_to_14.0", &TableDowngrader::Downgrade_14_1);
    AddStage("15.0_to_14.2", &TableDowngrader::Downgrade_15_0);
    AddStage("15.7_to_15.6", &TableDowngrader::Downgrade_15_7);
    AddStage("15.7_to_15.6_fix_common_stat_history",
             &TableDowngrader::Downgrade_15_7_CommonStatHistory);
    AddStage("15.11_to_15.10", &TableDowngrader::Downgrade_15_11);
    AddStage("16.2_to_15.12", &TableDowngrader::Downgrade_16_2);
    AddStage("16.3_to_16.2", &TableDowngrader::Downgrade_16_3);
    AddStage("16.3_to_16.2_notif", &TableDowngrader::Downgrade_16_3_Notification);
    AddStage("16.4_to_16.3", &TableDowngrader::Downgrade_16_4);
    AddStage("16.5_to_16.4", &TableDowngrader::Downgrade_16_5);
    AddStage("16.5.1_to_16.5", &TableDowngrader::Downgrade_16_5_1);
    AddStage("16.8_to_16.5.1", &TableDowngrader::Downgrade_16_8);
    AddStage("16.9_to_16.8", &TableDowngrader::Downgrade_16_9);
    AddStage("16.10_to_16.9", &TableDowngrader::Downgrade_16_10);
    AddStage("17.0_to_16.10", &TableDowngrader::Downgrade_17_0);
    AddStage("17.5_to_17.4", &TableDowngrader::Downgrade_17_5);
    AddStage("17.5.1_to_17.5", &TableDowngrader::Downgrade_17_5_1);
    AddStage("17.6.0_to_17.5.1", &TableDowngrader::Downgrade_17_6_0);
    AddStage("17.7_to_17.6", &TableDowngrader::Downgrade_17_7);
    AddStage("17.8_to_17.7", &TableDowngrader::Downgrade_17_8);
    AddStage("17.9_to_17.8", &TableDowngrader::Downgrade_17_9);
}

void TableDowngrader::AddStage(const std::string& stage, Handler handler) {
    // Binds the member pointer to this object; calling it goes through ->* with the stage name and
    // path.
    m_handlers[stage] = [this, handler](const std::string& name, const std::string& path) {
        (this->*handler)(name, path);
    };
    // A name registered twice trips the assertion; by then the map entry has already been replaced
    // by the later handler.
    QUINDLE_ASSERT(m_stages.insert(stage).second);
}

std::string TableDowngrader::StageList() const {
    std::string list;
    for (const std::string& stage : m_stages) {
        // The comma is put only before names after the first: {"a","b"} gives "a,b".
        list += (list.empty() ? "" : ",") + stage;
    }
    return list;
}

void TableDowngrader::Downgrade(const std::string& stage, const std::string& path) {
    // The path is checked before the stage, so a missing path is reported even when the stage is
    // also wrong.
    if (!FileSystemHelper::Exists(path)) {
        throw Exception("Path " + path + " does not exist", 101);
    }
    if (stage.empty()) {
        throw SpecificException<105>("Specify downgrade stage. Select one of " + StageList());
    }
    const auto found = m_handlers.find(stage);
    if (found == m_handlers.end()) {
        throw SpecificException<105>("Unsupported downgrade stage. Select one of " + StageList());
    }
    // Beside the stage's downgrade folder, which every write of the stage goes to.
    const std::string output = path + "/downgrade_" + stage;
    // For path "/data" and stage "16.8_to_16.5.1" the lock is
    // "/data/downgrade_16.8_to_16.5.1.lock"; the lock object lives until the handler returns.
    const WriterLock lock(output + ".lock", "The downgrade folder \"" + output + "\"");
    found->second(stage, path);
}

void TableDowngrader::Downgrade_13_5(const std::string& stage, const std::string& path) {
    // One field removed from one table.
    RemoveTableField(path, stage, "partner", "MailingOpt");
}

void TableDowngrader::Downgrade_14_1(const std::string& stage, const std::string& path) {
    RemoveTableField(path, stage, "account", "StorageId");
    RemoveTableField(path, stage, "account_node", "ReservStMB");
    RemoveTableField(path, stage, "plugin_stat", "LstSsnTsmp");
    // Besides three removals in three tables, partner's Name is shrunk to size 72.
    ShrinkTableField(path, stage, "partner", "Name", 72);
}

void TableDowngrader::Downgrade_15_0(const std::string& stage, const std::string& path) {
    // The features are converted in a work copy of product, which the
    // rename then reads: the input folder stays as it was.
    const DowngradeWorkFolder product = DowngradeProductFeatures(path, stage);
    // Tables in name order: those before product, product, then user.
    TableRewriter before(path, stage);
    // The account rename and all the removals below sit in one rewriter, so each of these tables
    // is rewritten once by the Apply below.
    before.AddChange("account", MakeRenameChange("FeatSet", "Features"));
    for (const char* field : {"RDashFreq", "RDashLang", "RDashEmail", "InstMode", "InstId"}) {
        before.AddChange("common_stat", MakeRemoveChange(field));
    }
    before.AddChange("notification_rule", MakeRemoveChange("StatType"));
    before.AddChange("plugin_stat", MakeRemoveChange("StatType"));
    before.AddChange("plugin_stat", MakeRemoveChange("InstId"));
    before.Apply();
    // Reads product from the work copy but writes into the same output folder as the other tables;
    // passing path makes the lines name the table in the input folder.
    RewriteTable(product.folder, before.OutputFolder(), "product",
                 {MakeRenameChange("FeatSet", "Features")}, path);
    // Same path and stage as before, so this rewriter writes into the same downgrade folder.
    TableRewriter after(path, stage);
    after.AddChange("user", MakeRemoveChange("FullName"));
    after.AddChange("user", MakeRemoveChange("EmAddrHash"));
    after.Apply();
}

void TableDowngrader::Downgrade_15_7(const std::string& stage, const std::string& path) {
    RemoveManufacAndModelFields(path, stage, "common_stat");
    TableRewriter rewriter(path, stage);
    // Besides the two common_stat removals, notification_rule's Stat_Type gets back its older name
    // StatType.
    rewriter.AddChange("notification_rule", MakeRenameChange("Stat_Type", "StatType"));
    rewriter.Apply();
}

void TableDowngrader::Downgrade_15_7_CommonStatHistory(const std::string& stage,
                                                       const std::string& path) {
    // Its own stage, touching only common_stat_history, with the same two removals as common_stat
    // in 15.7_to_15.6.
    RemoveManufacAndModelFields(path, stage, "common_stat_history");
}

void TableDowngrader::Downgrade_15_11(const std::string& stage, const std::string& path) {
    TableRewriter rewriter(path, stage);
    rewriter.AddChange("user", MakeRemoveChange("LstLogTime"));
    rewriter.AddChange("user", MakeRemoveChange("FstLogTime"));
    rewriter.Apply();
}

void TableDowngrader::Downgrade_16_2(const std::string& stage, const std::string& path) {
    TableRewriter rewriter(path, stage);
    rewriter.AddChange("user", MakeRemoveChange("DcaGuid"));
    rewriter.AddChange("user", MakeRemoveChange("DcaStatus"));
    rewriter.AddChange("user", MakeRemoveChange("DcaInfo"));
    // Added fields take name, position, type and size: DuoAuth at position 6 with type 3 and size
    // 1, AuthName at position 7 with type 4 and size 52. Sorted by kind first, both adds come
    // before the three removals in the table's change set, whatever the order of these calls.
    rewriter.AddChange("user", MakeAddChange("DuoAuth", 6, 3, 1));
    rewriter.AddChange("user", MakeAddChange("AuthName", 7, 4, 52));
    rewriter.Apply();
}

void TableDowngrader::Downgrade_16_3(const std::string& stage, const std::string& path) {
    RemoveTableField(path, stage, "partner", "CreationTm");
}

void TableDowngrader::Downgrade_16_3_Notification(const std::string& stage,
                                                  const std::string& path) {
    // Separate stage from 16.3_to_16.2, touching only notification_queue.
    RemoveTableField(path, stage, "notification_queue", "Priority");
}

void TableDowngrader::Downgrade_16_4(const std::string& stage, const std::string& path) {
    TableRewriter rewriter(path, stage);
    // Both storage removals in one rewrite.
    rewriter.AddChange("storage", MakeRemoveChange("NodeFullTr"));
    rewriter.AddChange("storage", MakeRemoveChange("NodeEmptTr"));
    rewriter.Apply();
}

void TableDowngrader::Downgrade_16_5(const std::string& stage, const std::string& path) {
    RemoveTableField(path, stage, "partner", "Uid");
}

void TableDowngrader::Downgrade_16_5_1(const std::string& stage, const std::string& path) {
    // Removes the PwdHash field from user.
    RemoveTableField(path, stage, "user", "PwdHash");
}

void TableDowngrader::Downgrade_16_8(const std::string& stage, const std::string& path) {
    RemoveTableField(path, stage, "location", "Flags");
}

void TableDowngrader::Downgrade_16_9(const std::string& stage, const std::string& path) {
    TableRewriter rewriter(path, stage);
    // Changes to two tables in one rewriter: account is rewritten once and common_stat once.
    rewriter.AddChange("account", MakeRemoveChange("ProfileId"));
    rewriter.AddChange("common_stat", MakeRemoveChange("ProfileId"));
    rewriter.AddChange("common_stat", MakeRemoveChange("ProfileVer"));
    rewriter.Apply();
}

void TableDowngrader::Downgrade_16_10(const std::string& stage, const std::string& path) {
    TableRewriter rewriter(path, stage);
    rewriter.AddChange("common_stat", MakeRemoveChange("HyperVNum"));
    rewriter.AddChange("common_stat", MakeRemoveChange("EsxVMNum"));
    rewriter.Apply();
}

void TableDowngrader::Downgrade_17_0(const std::string& stage, const std::string& path) {
    // The storage node downgrade is a conversion function of its own, taking stage before path.
    DowngradeStorageNodeTable(stage, path);
}

void TableDowngrader::Downgrade_17_5(const std::string& stage, const std::string& path) {
    TableRewriter rewriter(path, stage);
    rewriter.AddChange("common_stat", MakeRemoveChange("SKU"));
    rewriter.AddChange("common_stat", MakeRemoveChange("PrevMonSKU"));
    rewriter.Apply();
}

void TableDowngrader::Downgrade_17_5_1(const std::string& stage, const std::string& path) {
    // Done by a conversion function of its own rather than by field changes listed here.
    DowngradeUserTable(stage, path);
}

void TableDowngrader::Downgrade_17_6_0(const std::string& stage, const std::string& path) {
    // Done by a conversion function of its own, taking stage before path.
    DowngradeUserSettings(stage, path);
}

void TableDowngrader::Downgrade_17_7(const std::string& stage, const std::string& path) {
    RemoveTableField(path, stage, "common_stat", "EncStatus");
}

void TableDowngrader::Downgrade_17_8(const std::string& stage, const std::string& path) {
    // The field name is lower case here, unlike the other fields.
    RemoveTableField(path, stage, "view_delivery", "inc_sum");
}

void TableDowngrader::Downgrade_17_9(const std::string& stage, const std::string& path) {
    // Done by a conversion function of its own, taking stage before path.
    DowngradeCwPartnerTable(stage, path);
}

}  // namespace

// "path" may be given many times; DatabaseConverters::AppendText adds each value to paths.
RollbackTableChangesCommand::RollbackTableChangesCommand() {
    CommandLine::AddMemberArgument<RollbackTableChangesCommandArguments, std::vector<std::string>>(
        m_arguments, "path", &RollbackTableChangesCommandArguments::paths,
        &DatabaseConverters::AppendText)
        .ValueName("<PATH>")
        .Repeatable();
    CommandLine::AddStringArgument(m_arguments, "stage",
                                   &RollbackTableChangesCommandArguments::stage)
        .ValueName("<STRING>");
}

// The command gives an empty description, detailed or not.
std::string RollbackTableChangesCommand::Description(bool) const { return std::string(); }

void RollbackTableChangesCommand::Execute(bool,
                                          const RollbackTableChangesCommandArguments& record) {
    // Checked before any stage check, so with no path at all the stage is never looked at.
    if (record.paths.empty()) {
        throw Exception("No path specified", 101);
    }
    // Built once; its stage table is reused for every path.
    TableDowngrader downgrader;
    for (const std::string& path : record.paths) {
        std::cout << "Analyzing path " << path << std::endl;
        // A throw for one path ends the loop; folders written for earlier paths stay as written.
        downgrader.Downgrade(record.stage, path);
    }
}

}  // namespace cloud
