/*
 * Defines the field layouts, index tags and version histories of the common and plugin statistics
 * tables, each in a current and a history form. Each history layout is the leading part of its
 * current layout. Every structure and history is built once, on first use, into a function-local
 * static. A history registers the layout versions in order, each with a StatisticsCopyConverter
 * that copies the fields shared by the old and new layouts and then runs that version's fill
 * function to give added or retyped fields their start values.
 */
#include "persistency/codebase/StatisticsTables.h"

#include <vector>

#include "codebase/ICodeBaseTable.h"
#include "codebase/IndexInfo.h"
#include "model/EditionDetermination.h"
#include "model/StatisticsFields.h"
#include "model/StatisticsValues.h"
#include "persistency/codebase/StatisticsRecordMapping.h"

namespace {

FieldInfo StatInt(const char* name) { return FieldInfo(name, FieldInfo::Int32); }
FieldInfo StatText(const char* name, int32_t width) { return FieldInfo(name, FieldInfo::Character, width); }
FieldInfo StatMemo(const char* name) { return FieldInfo(name, FieldInfo::Memo); }
// A Numeric field of width 2 holds the two-byte size code that StatisticsRecordMapping.cpp writes
// with SetBytes.
FieldInfo StatSize(const char* name) { return FieldInfo(name, FieldInfo::Numeric, 2); }

std::vector<FieldInfo> CommonHistoryFields() {
    // Field order fixes the positions used by the row tables of StatisticsRecordMapping.cpp, so
    // inserting or moving a field here shifts every later position there.
    return {StatInt("Id"),        StatText("Token", 52), StatInt("Timestamp"),  StatInt("PartnerId"),
            StatInt("Flags"),     StatInt("UsedStor"),   StatInt("VUsedStor"),  StatInt("CabStEff"),
            StatInt("CabCnt"),    StatInt("Cab0_25"),    StatInt("Cab25_50"),   StatInt("Cab50_75"),
            StatInt("ActPlugins"), StatInt("SmplStus"),  StatMemo("DashEmail"), StatText("DashLang", 7),
            StatInt("DashFreq"),  StatInt("TimeZone"),   StatInt("OsType"),     StatMemo("OsVer"),
            StatMemo("ClientVer"), StatMemo("MachName"), StatMemo("IpAddr"),    StatMemo("ExtIpAddr"),
            StatMemo("MacAddr"),  StatInt("LocalMR"),    StatInt("SvrSync"),    StatInt("LMRSync"),
            StatInt("TtlArSz"),   StatText("RetntUnits", 18), StatText("ActyDescr", 27)};
}

std::vector<FieldInfo> CommonFields() {
    // The current layout begins with every history field in the same order, so the basic rows read
    // the same positions in both tables.
    std::vector<FieldInfo> fields = CommonHistoryFields();
    for (const FieldInfo& field :
         {StatMemo("Manufac"), StatMemo("Model"), StatText("InstId", 38), StatInt("InstMode"), StatMemo("RDashEmail"),
          StatText("RDashLang", 7), StatInt("RDashFreq"), StatInt("SbiEnabled"), StatInt("SbiState"),
          StatInt("ProfileId"), StatInt("ProfileVer"), StatInt("HyperVNum"), StatInt("EsxVMNum"), StatText("SKU", 52),
          StatText("PrevMonSKU", 52), StatText("EncStatus", 52)}) {
        fields.push_back(field);
    }
    return fields;
}

std::vector<FieldInfo> PluginHistoryFields() {
    return {StatInt("Id"),         StatText("Token", 52), StatInt("Timestamp"),  StatInt("Plugin"),
            StatInt("PartnerId"),  StatInt("LstStatus"),  StatInt("LstSlCnt"),   StatInt("LstPrcCnt"),
            StatInt("LstErrCnt"),  StatSize("LstSlSize"), StatSize("LstPrcSize"), StatSize("LstSntSize"),
            StatInt("LstLicCnt"),  StatSize("ProtSize"),  StatText("ColorBar", 30), StatInt("LstSuccBkp"),
            StatInt("PreSlCnt"),   StatSize("PreSlSize"), StatInt("BackupDur"),  StatInt("Retention")};
}

std::vector<FieldInfo> PluginFields() {
    std::vector<FieldInfo> fields = PluginHistoryFields();
    for (const FieldInfo& field : {StatInt("LstSsnTsmp"), StatInt("LstScBkSts"), StatInt("LstComBkSt"),
                                   StatInt("LstComTsmp"), StatText("InstId", 38), StatInt("StatType")}) {
        fields.push_back(field);
    }
    return fields;
}

// Text items of counted strings start past their two length bytes.
std::shared_ptr<IndexInfo> StatisticsTag(const char* name, bool unique) {
    // SkipDeleted is always set; Unique only when asked for.
    return std::make_shared<IndexInfo>(name, IIndexInfo::SkipDeleted | (unique ? IIndexInfo::Unique : 0u));
}

std::unique_ptr<TableStructure> MakeStatisticsStructure(const std::vector<FieldInfo>& fields,
                                                        void (*addTags)(TableStructure&)) {
    auto structure = std::make_unique<TableStructure>();
    for (const FieldInfo& field : fields) {
        structure->AddField(field);
    }
    // Every structure gets Id_tag on the Id field before its own tags.
    AddSingleFieldIndex(*structure, "Id_tag", "Id", 2);
    addTags(*structure);
    return structure;
}

// --- Converters ---------------------------------------------------------------

// Copies every field of the new layout that the old one has; the fields a
// version adds get their start values from `fill`.
class StatisticsCopyConverter : public IRecordConverter {
public:
    using Fill = void (*)(StatisticsCopyConverter& self, ICodeBaseTable& from, ICodeBaseTable& to);
    explicit StatisticsCopyConverter(Fill fill) : m_fill(fill) {}

    // The counter restarts with each run, so Id numbering starts at 1 for every converted file.
    void BeginRun() override { m_counter = 0; }

    // A field is copied only when the old layout has it with the same name, type and size. A field
    // whose type or width changed is left to the fill function, as DashEmail's move to a memo is.
    void Convert(ICodeBaseTable& from, ICodeBaseTable& to) override {
        const std::unique_ptr<TableStructure> oldStructure = from.ReadStructure();
        const std::unique_ptr<TableStructure> newStructure = to.ReadStructure();
        for (const FieldInfo& field : newStructure->GetFields()) {
            const FieldInfo* old = oldStructure->FindField(field.Name);
            if (old == nullptr || old->Type != field.Type || old->Size != field.Size) {
                continue;
            }
            // Memo contents are copied through CopyMemoField, other fields through CopyField.
            if (field.Type == FieldInfo::Memo) {
                to.CopyMemoField(from, field.Name);
            } else {
                to.CopyField(from, field.Name);
            }
        }
        // fill runs after the copy, so its values overwrite anything copied under the same name.
        m_fill(*this, from, to);
    }

    // The record number within the file being converted, from 1.
    int32_t NextNumber() { return ++m_counter; }

private:
    Fill m_fill;
    int32_t m_counter = 0;
};

void AddStatisticsVersion(TableStructureHistory& history, const char* fingerprint, StatisticsCopyConverter::Fill fill,
                          std::initializer_list<std::pair<FieldInfo, const char*>> added) {
    // The converter is added before the field changes, and each change is registered under the
    // same fingerprint.
    history.AddVersion(std::make_shared<StatisticsCopyConverter>(fill), fingerprint);
    for (const auto& [field, before] : added) {
        // std::nullopt as the old field marks each entry as a field with no predecessor; the
        // pair's second member goes to AddFieldChange unchanged.
        history.AddFieldChange(std::nullopt, field, fingerprint, before);
    }
}

void FillNothing(StatisticsCopyConverter&, ICodeBaseTable&, ICodeBaseTable&) {}

void RegisterCommonVersions(TableStructureHistory& history, bool withCurrentOnly) {
    // Versions are registered oldest first, and each fill gives the fields its version adds their
    // start values.
    AddStatisticsVersion(
        history, "1DE9BF0D5A0E1DF66A83",
        [](StatisticsCopyConverter&, ICodeBaseTable&, ICodeBaseTable& to) {
            for (const char* name : {"LocalMR", "SvrSync", "LMRSync"}) {
                to.SetInt32(name, 0);
            }
        },
        {{StatInt("LocalMR"), ""}, {StatInt("SvrSync"), ""}, {StatInt("LMRSync"), ""}});
    // This version retypes a field instead of adding one. The copy skips DashEmail because its
    // type changed, so the fill moves the old text into the new memo.
    history.AddVersion(std::make_shared<StatisticsCopyConverter>([](StatisticsCopyConverter&, ICodeBaseTable& from,
                                                                    ICodeBaseTable& to) {
                           to.SetMemoValue("DashEmail", from.GetString("DashEmail"));
                       }),
                       "89AA629D34F7106143A7");
    history.AddFieldChange(StatText("DashEmail", 52), StatMemo("DashEmail"), "89AA629D34F7106143A7", "DashLang");
    AddStatisticsVersion(
        history, "B7C10F08C2EF04221E09",
        [](StatisticsCopyConverter&, ICodeBaseTable&, ICodeBaseTable& to) {
            to.SetInt32("TtlArSz", 0);
            to.SetString("RetntUnits", "");
        },
        {{StatInt("TtlArSz"), ""}, {StatText("RetntUnits", 18), ""}});
    AddStatisticsVersion(
        history, "DE3A494A96D37A147CE1",
        [](StatisticsCopyConverter&, ICodeBaseTable&, ICodeBaseTable& to) { to.SetString("ActyDescr", ""); },
        {{StatText("ActyDescr", 27), ""}});
    // Ids follow conversion order: the first record converted gets 1, the second 2, and so on.
    AddStatisticsVersion(
        history, "F668F9F6E08AA193060E",
        [](StatisticsCopyConverter& self, ICodeBaseTable&, ICodeBaseTable& to) {
            to.SetInt32("Id", self.NextNumber());
        },
        {{StatInt("Id"), "Token"}});
    // When withCurrentOnly is true, as the history-table builders pass it, registration stops
    // here, at the layout of CommonHistoryFields.
    if (withCurrentOnly) {
        return;
    }
    AddStatisticsVersion(
        history, "E33C933A04F2CBB3D2C1",
        [](StatisticsCopyConverter&, ICodeBaseTable&, ICodeBaseTable& to) {
            to.SetString("InstId", "");
            to.SetInt32("InstMode", 0);
            to.SetString("RDashLang", "");
            to.SetInt32("RDashFreq", 0);
        },
        {{StatText("InstId", 38), ""},
         {StatInt("InstMode"), ""},
         {StatMemo("RDashEmail"), ""},
         {StatText("RDashLang", 7), ""},
         {StatInt("RDashFreq"), ""}});
    AddStatisticsVersion(
        history, "7A66D6E8BA131CBAE835",
        [](StatisticsCopyConverter&, ICodeBaseTable&, ICodeBaseTable& to) {
            to.SetInt32("SbiEnabled", 0);
            to.SetInt32("SbiState", 0);
        },
        {{StatInt("SbiEnabled"), ""}, {StatInt("SbiState"), ""}});
    // The two new memo fields get no start value.
    AddStatisticsVersion(history, "20734F698466C19305F9", FillNothing,
                         {{StatMemo("Model"), "InstId"}, {StatMemo("Manufac"), "Model"}});
    AddStatisticsVersion(
        history, "4854B6BFBAF69D116D54",
        [](StatisticsCopyConverter&, ICodeBaseTable&, ICodeBaseTable& to) {
            to.SetInt32("ProfileId", 0);
            to.SetInt32("ProfileVer", 0);
        },
        {{StatInt("ProfileId"), ""}, {StatInt("ProfileVer"), ""}});
    AddStatisticsVersion(
        history, "9914B1C077004FD964F5",
        [](StatisticsCopyConverter&, ICodeBaseTable&, ICodeBaseTable& to) {
            to.SetInt32("HyperVNum", 0);
            to.SetInt32("EsxVMNum", 0);
        },
        {{StatInt("HyperVNum"), ""}, {StatInt("EsxVMNum"), ""}});
    AddStatisticsVersion(
        history, "E5D27B416A42D62ECE36",
        [](StatisticsCopyConverter&, ICodeBaseTable& from, ICodeBaseTable& to) {
            StatisticsValues values;
            ReadCommonStatisticsValues(from, values, false);
            // The SKU of an old record is worked out from its basic values. full is false because
            // the record being converted has no fields at positions 44 to 46 yet. UsedStorage
            // comes back in bytes, or 0 when undefined.
            const StockKeepingUnit::Enum kind = DetermineStockKeepingUnit(values, "");
            const int64_t used = values.Get(StatisticsField::UsedStorage).ToInt64OrDefault(0);
            to.SetString("SKU", StockKeepingUnitText(kind, used));
            to.SetString("PrevMonSKU", "");
        },
        {{StatText("SKU", 52), ""}, {StatText("PrevMonSKU", 52), ""}});
    AddStatisticsVersion(
        history, "750899FF2A115DE66FCF",
        [](StatisticsCopyConverter&, ICodeBaseTable&, ICodeBaseTable& to) { to.SetString("EncStatus", ""); },
        {{StatText("EncStatus", 52), ""}});
}

void RegisterPluginVersions(TableStructureHistory& history, bool withCurrentOnly) {
    // Records from before this version get a Retention of -1, not 0.
    AddStatisticsVersion(
        history, "B9B90EE6FEA8B85F96BB",
        [](StatisticsCopyConverter&, ICodeBaseTable&, ICodeBaseTable& to) { to.SetInt32("Retention", -1); },
        {{StatInt("Retention"), ""}});
    AddStatisticsVersion(
        history, "9982277B3E04D71FF720",
        [](StatisticsCopyConverter& self, ICodeBaseTable&, ICodeBaseTable& to) {
            to.SetInt32("Id", self.NextNumber());
        },
        {{StatInt("Id"), "Token"}});
    // The plugin tables stop at the same point, at the layout of PluginHistoryFields.
    if (withCurrentOnly) {
        return;
    }
    AddStatisticsVersion(
        history, "6105538D39EF27C20A37",
        [](StatisticsCopyConverter&, ICodeBaseTable&, ICodeBaseTable& to) { to.SetInt32("LstSsnTsmp", 0); },
        {{StatInt("LstSsnTsmp"), ""}});
    AddStatisticsVersion(
        history, "2004EF1050D94BEB1B80",
        [](StatisticsCopyConverter&, ICodeBaseTable&, ICodeBaseTable& to) {
            for (const char* name : {"LstScBkSts", "LstComBkSt", "LstComTsmp"}) {
                to.SetInt32(name, 0);
            }
        },
        {{StatInt("LstScBkSts"), ""}, {StatInt("LstComBkSt"), ""}, {StatInt("LstComTsmp"), ""}});
    AddStatisticsVersion(
        history, "842F092AED715FCDC7E6",
        [](StatisticsCopyConverter&, ICodeBaseTable&, ICodeBaseTable& to) {
            to.SetString("InstId", "");
            // Records from before this version get type 1, the type history records are read as.
            to.SetInt32("StatType", 1);
        },
        {{StatText("InstId", 38), ""}, {StatInt("StatType"), ""}});
}

// The bool is passed unchanged as registerVersions' second argument.
std::unique_ptr<TableStructureHistory> BuildStatisticsHistory(void (*registerVersions)(TableStructureHistory&, bool),
                                                              bool historyTable) {
    auto history = std::make_unique<TableStructureHistory>();
    registerVersions(*history, historyTable);
    return history;
}

}  // namespace

const TableStructure& CommonStatisticsStructure() {
    static const std::unique_ptr<TableStructure> structure =
        MakeStatisticsStructure(CommonFields(), [](TableStructure& s) {
            // Unique over Token then InstId: at most one current record per token and
            // installation.
            auto tag = StatisticsTag("TknInstId", true);
            tag->AddItem("Token", IndexInfo::None, 3, 50, 1).AddItem("InstId", IndexInfo::None, 3, 36, 1);
            s.AddIndex(tag);
        });
    return *structure;
}

const TableStructure& CommonStatisticsHistoryStructure() {
    static const std::unique_ptr<TableStructure> structure =
        MakeStatisticsStructure(CommonHistoryFields(), [](TableStructure& s) {
            auto tag = StatisticsTag("TknTs_tag", false);
            // Timestamp descends, so within a token the newest history record comes first; the tag
            // is not unique because a token has many history records.
            tag->AddItem("Token", IndexInfo::None, 3, 50, 1).AddItem("Timestamp", IndexInfo::Descending, -1, 0, 1);
            s.AddIndex(tag);
        });
    return *structure;
}

const TableStructure& PluginStatisticsStructure() {
    static const std::unique_ptr<TableStructure> structure =
        MakeStatisticsStructure(PluginFields(), [](TableStructure& s) {
            auto byType = StatisticsTag("TkStPlIns", true);
            // The two unique tags hold the same items in different orders,
            // Token/StatType/Plugin/InstId and Token/InstId/StatType/Plugin. Records can thus be
            // walked grouped by type and data source, or by installation.
            byType->AddItem("Token", IndexInfo::None, 3, 50, 1)
                .AddItem("StatType", IndexInfo::None, -1, 10, 1)
                .AddItem("Plugin", IndexInfo::None, -1, 10, 1)
                .AddItem("InstId", IndexInfo::None, 3, 36, 1);
            s.AddIndex(byType);
            auto byInstallation = StatisticsTag("TkInsStPl_tag", true);
            byInstallation->AddItem("Token", IndexInfo::None, 3, 50, 1)
                .AddItem("InstId", IndexInfo::None, 3, 36, 1)
                .AddItem("StatType", IndexInfo::None, -1, 10, 1)
                .AddItem("Plugin", IndexInfo::None, -1, 10, 1);
            s.AddIndex(byInstallation);
        });
    return *structure;
}

const TableStructure& PluginStatisticsHistoryStructure() {
    static const std::unique_ptr<TableStructure> structure =
        MakeStatisticsStructure(PluginHistoryFields(), [](TableStructure& s) {
            auto tag = StatisticsTag("TknPlTs_tag", false);
            // Within a token and data source the newest record comes first.
            tag->AddItem("Token", IndexInfo::None, 3, 50, 1)
                .AddItem("Plugin", IndexInfo::None, -1, 10, 1)
                .AddItem("Timestamp", IndexInfo::Descending, -1, 0, 1);
            s.AddIndex(tag);
        });
    return *structure;
}

const TableStructureHistory& CommonStatisticsHistory() {
    // The current table's history gets every version; the history table's, built with true, ends
    // at the Id version.
    static const auto history = BuildStatisticsHistory(RegisterCommonVersions, false);
    return *history;
}

const TableStructureHistory& CommonStatisticsHistoryTableHistory() {
    static const auto history = BuildStatisticsHistory(RegisterCommonVersions, true);
    return *history;
}

const TableStructureHistory& PluginStatisticsHistory() {
    static const auto history = BuildStatisticsHistory(RegisterPluginVersions, false);
    return *history;
}

const TableStructureHistory& PluginStatisticsHistoryTableHistory() {
    static const auto history = BuildStatisticsHistory(RegisterPluginVersions, true);
    return *history;
}
