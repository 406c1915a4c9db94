/*
 * Declares the fields and index tags of a fixed list of tables and turns each declaration into a
 * TableStructure. Small factories build FieldInfo values by type and key items by kind. MakeTables
 * assembles the list once, and DeclaredTables keeps it in a function-local static, so every caller
 * sees one vector. Structure copies fields in order and builds one IndexInfo per tag, with flags
 * taken from the tag's unique and skipDeleted members and items added in declared order.
 */
#include "DeclaredTables.h"

namespace codebase_test {

namespace {

FieldInfo I(const char* name) {
    return FieldInfo(name, FieldInfo::Int32);
}
FieldInfo L(const char* name) {
    return FieldInfo(name, FieldInfo::Int64);
}
// N and C pass the width given. Character widths in the list are mostly two more than the key
// length read from them: C("Name", 52) with Txt("Name", 50) from the third byte ends exactly at
// byte 52.
FieldInfo N(const char* name, int32_t width) {
    return FieldInfo(name, FieldInfo::Numeric, width);
}
FieldInfo C(const char* name, int32_t width) {
    return FieldInfo(name, FieldInfo::Character, width);
}
// B builds a Double field and M a Memo field, with no width passed.
FieldInfo B(const char* name) {
    return FieldInfo(name, FieldInfo::Double);
}
FieldInfo M(const char* name) {
    return FieldInfo(name, FieldInfo::Memo);
}

// Key items.
DeclaredItem Num(const char* field, int width = 10) {
    // A key item with no direction, first character -1 and length defaulting to 10. Single and
    // IdTag rely on that default, while audit's Day_tag passes 5 to match N("Day", 5).
    return {field, IndexInfo::None, -1, width};
}
// Starts at first, which defaults to 3. With length 50 on a 52-wide field it covers bytes 3 to 52;
// storage_node_environment passes 2 instead.
DeclaredItem Txt(const char* field, int length, int first = 3) {
    return {field, IndexInfo::None, first, length};
}
// The direction is explicit Ascending and the length is 0 unless given; job's PrOrd_tg passes 10
// for both items, while RtPrOrd_tg leaves 0.
DeclaredItem Asc(const char* field, int length = 0) {
    return {field, IndexInfo::Ascending, -1, length};
}
// Always length 0 with no first character. In the list it follows other items, as
// Desc("Timestamp") after a token in TknTs_tag.
DeclaredItem Desc(const char* field) {
    return {field, IndexInfo::Descending, -1, 0};
}
// Like Num except for length 0 instead of 10; only EmailAddressHash_tag uses it.
DeclaredItem Whole(const char* field) {
    return {field, IndexInfo::None, -1, 0};
}

// AddSingleFieldIndex: mode 2 unique, mode 1 not.
DeclaredTag Single(const char* name, const char* field, bool unique) {
    // One Num item of width 10, with no filter passed.
    return {name, {Num(field)}, unique};
}

// A unique Id_tag, used by every table whose key field is spelled exactly Id. user_settings builds
// its own, because its field is lower-case id.
DeclaredTag IdTag() {
    return Single("Id_tag", "Id", true);
}

// These filter texts are shared by more than one tag: kActual by partner's PrPaAc_tag and
// UidAc_tag, kUnfinished by job's RtPrOrd_tg and ExSt_tg. Other filters are written inline.
const char* const kActual = "Actual = 1";
const char* const kUnfinished = "BITVAL(Flags, 0) = 0";

// first is taken by value, extended in place and returned. The second list's fields follow, so
// common_stat and plugin_stat begin with exactly their history tables' fields in the same order.
std::vector<FieldInfo> Join(std::vector<FieldInfo> first, const std::vector<FieldInfo>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Feeds common_stat_history directly and common_stat through Join, so a change here reaches both
// tables.
std::vector<FieldInfo> CommonStatHistoryFields() {
    return {I("Id"),         C("Token", 52), I("Timestamp"),  I("PartnerId"),  I("Flags"),      I("UsedStor"),
            I("VUsedStor"),  I("CabStEff"),  I("CabCnt"),     I("Cab0_25"),    I("Cab25_50"),   I("Cab50_75"),
            I("ActPlugins"), I("SmplStus"),  M("DashEmail"),  C("DashLang", 7), I("DashFreq"),  I("TimeZone"),
            I("OsType"),     M("OsVer"),     M("ClientVer"),  M("MachName"),   M("IpAddr"),     M("ExtIpAddr"),
            M("MacAddr"),    I("LocalMR"),   I("SvrSync"),    I("LMRSync"),    I("TtlArSz"),    C("RetntUnits", 18),
            C("ActyDescr", 27)};
}

// Feeds plugin_stat_history directly and plugin_stat through Join, in the same way.
std::vector<FieldInfo> PluginStatHistoryFields() {
    return {I("Id"),        C("Token", 52),     I("Timestamp"),  I("Plugin"),       I("PartnerId"),
            I("LstStatus"), I("LstSlCnt"),      I("LstPrcCnt"),  I("LstErrCnt"),    N("LstSlSize", 2),
            N("LstPrcSize", 2), N("LstSntSize", 2), I("LstLicCnt"), N("ProtSize", 2), C("ColorBar", 30),
            I("LstSuccBkp"), I("PreSlCnt"),     N("PreSlSize", 2), I("BackupDur"),  I("Retention")};
}

// The flag only picks Password as a memo (storage_node) or as C(52) (storage_node_16_10). Every
// other field is the same, so both tables share StorageNodeTags.
std::vector<FieldInfo> StorageNodeFields(bool passwordInMemo) {
    return {I("Id"),        C("Name", 52),   C("Family", 52),  C("User", 52),
            passwordInMemo ? M("Password") : C("Password", 52), M("Details"), C("Path", 52),
            I("StorageId"), I("LocationId"), I("State"),       I("ActiveAcc"), I("TotalAcc"),
            L("UsedStor"),  L("TotalStor"),  L("PrivlStor"),   I("Mode"),      M("Message"),
            M("Cert"),      I("CertStartD"), I("CertEndD"),    M("CertPin")};
}

// StIdNm2_tg is unique on the StorageId number followed by 50 characters of Name from the third
// byte.
std::vector<DeclaredTag> StorageNodeTags() {
    return {IdTag(), Single("LocId_tag", "LocationId", false),
            {"StIdNm2_tg", {Num("StorageId"), Txt("Name", 50)}, true}};
}

// Returns a fresh vector on each call, so user and user_17_5 each hold their own copy.
std::vector<DeclaredTag> UserTags() {
    return {IdTag(),
            {"PtnNam_tag", {Num("PartnerId"), Txt("Name", 50)}, true},
            {"EmailAddressHash_tag", {Whole("EmAddrHash")}, false},
            {"Nam_tag", {Txt("Name", 50)}, false}};
}

// Each entry gives a table name, its fields in file order and its tags. Some entries add a fourth
// member, as partner's {"Actual", 3}, which Structure does not read.
std::vector<DeclaredTable> MakeTables() {
    // Tag items name fields as the table spells them (user_settings uses id and user_id), and
    // Structure passes those strings through unchanged. Tags given with three members leave filter
    // and skipDeleted at their defaults; FrTo_tag sets an empty filter and false explicitly.
    std::vector<DeclaredTable> tables = {
        // Users, their settings and partners.
        {"user",
         {I("Id"), I("PartnerId"), C("Name", 52), C("Password", 52), I("RoleId"), M("EmAddr"), C("EmAddrHash", 16),
          I("FstLogTime"), I("LstLogTime"), N("DcaStatus", 1), C("DcaGuid", 52), C("DcaInfo", 52), C("PwdHash", 52),
          I("Flags"), M("FirstName"), M("LastName"), M("Title"), M("PhNum")},
         UserTags()},
        {"user_settings",
         {I("id"), I("user_id"), C("name", 52), I("type"), M("user_set")},
         {Single("Id_tag", "id", true), Single("UserId_tag", "user_id", false), Single("Type_tag", "type", false)}},
        {"current_user_settings", {I("UserId"), I("SetId")}, {Single("UserId_tag", "UserId", true)}},
        {"partner",
         {I("Id"),         N("Actual", 1),  I("Timestamp"),  I("ModUserId"),  I("PartnerId"),  I("ParentId"),
          I("Level"),      C("Name", 102),  I("Privilege"),  I("ChSvcTypes"), I("SvcType"),    I("State"),
          I("Weight"),     I("Discount"),   I("LocationId"), I("PrvtFlags"),  I("Flags"),      C("PACountry", 4),
          I("BilContId"),  I("TriRegTm"),   I("TriExpTm"),   N("MinBilAmnt", 8), I("PayDays"), I("RegionId"),
          I("RespUserId"), I("GrPlainsId"), C("AdvCode", 10), C("LocCode", 10), I("ChanPtnId"), I("MemoId"),
          I("MailingOpt"), I("CreationTm"), C("Uid", 52)},
         {IdTag(),
          {"ParIdId_tg", {Num("PartnerId"), Desc("Id")}, false},
          {"PrPaAc_tag", {Num("ParentId")}, false, kActual},
          {"PrPaTm_tag", {Num("ParentId"), Num("PartnerId"), Num("Timestamp")}, false},
          {"Name_tag", {Txt("Name", 100)}, false},
          Single("GrPlId_tag", "GrPlainsId", false),
          Single("Tm_tag", "Timestamp", false),
          {"UidAc_tag", {Txt("Uid", 50)}, true, kActual}},
         {{"Actual", 3}}},
        {"partner_state_change",
         {I("Id"), I("Timestamp"), I("PartnerId"), I("UserId"), I("OldState"), I("NewState"), M("Reason"), I("Fake")},
         {IdTag(), {"PidUid_tag", {Num("PartnerId"), Num("UserId")}, false}, Single("Time_tag", "Timestamp", false)}},
        {"partner_memo", {I("Id"), M("Value")}, {IdTag()}},
        {"partner_property",
         {I("Id"), C("Name", 52), C("Key", 52)},
         // 52 characters from the third: two bytes past the field's end.
         {IdTag(), {"Name_tag", {Txt("Name", 52)}, true}, {"Key_tag", {Txt("Key", 52)}, true}}},
        {"partner_option",
         {I("Id"), I("PartnerId"), I("ChckSum1"), I("ChckSum2"), I("ChckSum3"), I("ChckSum4")},
         {IdTag(), Single("Partnr_tag", "PartnerId", true)}},
        // Storage, audit and the small partner tables.
        {"storage",
         {I("Id"), C("Name", 52), I("PartnerId"), I("LocationId"), C("NodeFullTr", 52), C("NodeEmptTr", 52)},
         {IdTag(),
          {"PtnLoc_tag", {Num("PartnerId"), Num("LocationId")}, false},
          {"PtnNam_tag", {Num("PartnerId"), Txt("Name", 50)}, true}}},
        {"storage_node_environment",
         {I("Id"), I("NodeId"), C("Version", 52), I("Intention"), I("Timestamp")},
         // The version item starts at the second byte: the low length byte leads the key.
         {IdTag(), Single("NodeId_tag", "NodeId", false),
          {"NodeIdVer_tag", {Num("NodeId"), Txt("Version", 50, 2)}, false}}},
        {"audit",
         {I("Id"), I("Timestamp"), N("Day", 5), I("EntPartId"), N("Entity", 5), I("PartnerId"), I("UserId"),
          N("Operation", 5), I("Result"), I("ErrorCode"), M("Details")},
         {IdTag(), {"Day_tag", {Num("Day", 5)}, false, "Day <> 0"}}},
        {"multipurpose_token",
         {C("TokenStr", 52), I("Type"), I("CreationTm"), M("Params")},
         {{"ToDt_tag", {Txt("TokenStr", 50), Num("Type")}, true}, Single("Type_tag", "Type", false)}},
        {"product",
         {I("Id"), C("Name", 52), I("PartnerId"), M("FeatSet")},
         {IdTag(), Single("Ptn_tag", "PartnerId", false), {"PtnNam_tag", {Num("PartnerId"), Txt("Name", 50)}, true}}},
        {"contact_person",
         {I("Id"), I("PartnerId"), I("Types"), C("FirstName", 152), M("EmAddr"), M("PhNum"), C("Title", 152),
          C("LastName", 152), C("Position", 152)},
         {IdTag(), Single("PrtnId_tag", "PartnerId", false)}},
        {"sales_force_integration", {I("Id"), I("PartnerId"), M("Value")}, {Single("PtnId_tag", "PartnerId", true)}},
        {"eula",
         {I("PartnerId"), I("UserId"), M("ReprName"), M("ReprRole"), I("AccTime"), I("PstpnTime"), I("DeclTime")},
         {Single("PartId_tag", "PartnerId", true)}},
        {"auto_deployment_partner_settings", {I("PartnerId"), I("ADState")}, {Single("Ptn_tag", "PartnerId", true)}},
        {"aggregated_stat_history_day",
         {I("Id"), I("PartId"), I("Timestamp"), L("Value"), I("Count")},
         {IdTag(), {"PrTm_tg", {Num("PartId"), Num("Timestamp")}, true}, Single("Tm_tg", "Timestamp", false)}},
        {"aggregate",
         {I("Id"), I("Entity"), C("Name", 52), C("Unit", 52), C("Category", 52), M("Expression"), M("Filter"),
          I("Timestamp")},
         {IdTag()}},
        {"view_delivery",
         {I("Id"), I("user_id"), I("view_id"), I("active"), I("last_time"), I("next_time"), I("time_shift"),
          I("send_empty"), I("inc_sum"), I("creat_time"), M("recipients"), C("schedule", 52), C("subject", 202)},
         {IdTag(), Single("UserId_tag", "user_id", false), Single("ViewId_tag", "view_id", false),
          {"ANAsc_tag", {Asc("next_time")}, false, "active = 1"}},
         {{"active", 2}}},
        {"verb",
         {I("Id"), C("Value", 50), I("AccountId"), C("OsName", 50), C("OsType", 50), I("Timestamp"), I("Pin"),
          I("Banned")},
         {IdTag(), {"Value_tag", {Txt("Value", 50)}, true}, Single("Timestamp_tag", "Timestamp", false)}},
        // Accounts, nodes and notifications.
        {"account",
         {I("Id"),        C("Name", 52),  C("Password", 52), C("Token", 52), I("CreatTm"),   I("ExpirTm"),
          I("PartnerId"), I("ProductId"), I("LocationId"),   I("CabNodId"),  I("HomNodId"),  I("CabStorId"),
          I("HomStorId"), L("ExpSize"),   M("FeatSet"),      I("Flags"),     N("Licence", 1), I("StorLocId"),
          I("RemTm"),     I("AccGrId"),   I("OwnUserId"),    I("StorageId"), C("NameAlias", 52), I("ProfileId")},
         {IdTag(), Single("PtnId_tag", "PartnerId", false), {"Token_tag", {Txt("Token", 50)}, true},
          {"NmPw_tag", {Txt("Name", 50), Txt("Password", 50)}, true}, Single("CabSt_tag", "CabStorId", false),
          Single("HomSt_tag", "HomStorId", false), Single("PrfId_tag", "ProfileId", false)}},
        {"account_node",
         {I("Id"), I("AccountId"), I("NodeId"), C("NodeGuid", 52), I("NodeRole"), I("Flags"), I("Priority"),
          L("ReservStMB")},
         {IdTag(), Single("NodId_tag", "NodeId", false), {"NodeGuid_tag", {Txt("NodeGuid", 50)}, true},
          {"AccIdId_tag", {Num("AccountId"), Num("Id")}, false}}},
        {"storage_node", StorageNodeFields(true), StorageNodeTags()},
        {"notification_expression_value",
         {I("Id"), I("RuleId"), I("EntityId"), I("Value")},
         {IdTag(), {"RulEnt_tag", {Num("RuleId"), Num("EntityId")}, false}}},
        {"notification_queue",
         {I("Id"), I("RuleId"), I("TrnsprtId"), B("Timestamp"), M("Body"), M("Rcpt"), C("Sender", 102),
          B("SentTime"), I("Priority")},
         {IdTag(), {"TrPrTm_tag", {Num("TrnsprtId"), Asc("Priority"), Asc("SentTime")}, false}}},
        {"notification_rule_statecache",
         {I("Id"), I("RuleId"), I("Rev"), I("LastEnId")},
         {IdTag(), Single("RuleId_tag", "RuleId", true)}},
        // Statistics.
        {"common_stat_history", CommonStatHistoryFields(),
         {IdTag(), {"TknTs_tag", {Txt("Token", 50), Desc("Timestamp")}, false}}},
        {"common_stat",
         Join(CommonStatHistoryFields(),
              {M("Manufac"), M("Model"), C("InstId", 38), I("InstMode"), M("RDashEmail"), C("RDashLang", 7),
               I("RDashFreq"), I("SbiEnabled"), I("SbiState"), I("ProfileId"), I("ProfileVer"), I("HyperVNum"),
               I("EsxVMNum"), C("SKU", 52), C("PrevMonSKU", 52), C("EncStatus", 52)}),
         {IdTag(), {"TknInstId", {Txt("Token", 50), Txt("InstId", 36)}, true}}},
        {"plugin_stat_history", PluginStatHistoryFields(),
         {IdTag(), {"TknPlTs_tag", {Txt("Token", 50), Num("Plugin"), Desc("Timestamp")}, false}}},
        {"plugin_stat",
         Join(PluginStatHistoryFields(),
              {I("LstSsnTsmp"), I("LstScBkSts"), I("LstComBkSt"), I("LstComTsmp"), C("InstId", 38), I("StatType")}),
         {IdTag(),
          {"TkStPlIns", {Txt("Token", 50), Num("StatType"), Num("Plugin"), Txt("InstId", 36)}, true},
          {"TkInsStPl_tag", {Txt("Token", 50), Txt("InstId", 36), Num("StatType"), Num("Plugin")}, true}}},
        // Labels, profiles, columns, keys, jobs, locations.
        {"account_label", {I("Id"), C("Label", 52)}, {IdTag(), {"Lbl_tag", {Txt("Label", 50)}, true}}},
        {"account_label_to_account",
         {I("Id"), I("LabelId"), I("AccountId")},
         {IdTag(), Single("Lbl_tag", "LabelId", false), Single("Acc_tag", "AccountId", false),
          {"LblToAcc_tag", {Num("LabelId"), Num("AccountId")}, true}}},
        {"account_profile",
         {I("Id"), I("PartnerId"), C("Name", 202), I("Version"), M("Profile")},
         {IdTag(), Single("PtnId_tag", "PartnerId", false)}},
        {"auto_deployment_history", {I("AccountId"), C("EncodeEKey", 202)}, {Single("Acc_tag", "AccountId", true)}},
        {"custom_column",
         {I("Id"), I("PartnerId"), I("ValueType"), C("Name", 202)},
         {IdTag(), Single("PrtnId_tag", "PartnerId", false)}},
        {"custom_column_value",
         {I("Id"), C("Token", 52), I("ColumnId"), M("Value")},
         {IdTag(), {"Tkn_tag", {Txt("Token", 50)}, false}, Single("ColId_tag", "ColumnId", false)}},
        {"encryption_key_fingerprint",
         {I("AccId"), C("EncKeyFp", 66), C("Salt", 34)},
         {Single("AccId_tag", "AccId", true)}},
        {"job",
         {I("Id"), I("Flags"), I("RootJobId"), I("PrntJobId"), I("PartnerId"), I("IniUsrId"), I("ExecType"),
          I("ExecId"), I("Ordinal"), I("Type"), M("Params"), I("StartAt"), I("State"), I("CrTime"), I("ComTime"),
          I("ExecStTm"), I("ExecLAcTm"), I("ExecPerc"), M("ExecMsg"), I("ComplCode")},
         {IdTag(),
          {"RtPrOrd_tg", {Asc("RootJobId"), Asc("PrntJobId"), Asc("Ordinal")}, false, kUnfinished},
          {"ExSt_tg", {Num("ExecId"), Num("State")}, false, kUnfinished},
          {"PrOrd_tg", {Asc("PrntJobId", 10), Asc("Ordinal", 10)}, false}}},
        {"location", {I("Id"), C("Name", 52), I("Flags")}, {IdTag(), {"Name_tag", {Txt("Name", 50)}, true}}},
        {"location_distance",
         {I("Id"), I("Start"), I("Finish"), I("Distance")},
         // The one declared tag that keeps deleted records.
         {IdTag(), {"FrTo_tag", {Num("Start"), Num("Finish")}, true, "", false}}},
        {"notification_rule",
         {I("Id"), C("Name", 52), I("Entity"), M("Expr"), I("Pred"), C("Schedule", 52), I("Transport"),
          I("PartnerId"), I("TemplateId"), M("Rcpt"), I("Rev"), I("Flags"), I("Stat_Type")},
         {IdTag(), Single("PtnId_tag", "PartnerId", false)}},
        {"notification_inactive_rule",
         {I("Id"), I("RuleId"), I("PartnerId")},
         {IdTag(), Single("RuleId_tag", "RuleId", false), {"RlPtn_tag", {Num("RuleId"), Num("PartnerId")}, false}}},
        {"notification_template",
         {I("Id"), I("TemplateId"), C("Name", 52), I("PartnerId"), M("Body")},
         {IdTag(), Single("PtnId_tag", "PartnerId", false),
          {"TmPt_tag", {Num("TemplateId"), Num("PartnerId")}, true}}},
        {"notification_transport",
         {I("Id"), I("PartnerId"), I("Type"), M("Params")},
         {IdTag(), Single("Ptn_tag", "PartnerId", false)}},
        {"notification_amazon_ses_email",
         {I("Id"), C("Email", 102), C("Endpoint", 77), I("State"), I("Timestamp")},
         {IdTag(), {"Email_tag", {Txt("Email", 100)}, true}, {"Endp_tag", {Txt("Endpoint", 75)}, false}}},
        // Older layouts that the table downgrade writes.
        {"storage_node_16_10", StorageNodeFields(false), StorageNodeTags()},
        {"user_17_5",
         {I("Id"), I("PartnerId"), C("Name", 52), C("Password", 52), I("RoleId"), I("ContPersId"), M("EmAddr"),
          C("EmAddrHash", 16), C("FullName", 52), I("FstLogTime"), I("LstLogTime"), N("DcaStatus", 1),
          C("DcaGuid", 52), C("DcaInfo", 52), C("PwdHash", 52)},
         UserTags()},
        {"cw_partner_17_8",
         {I("Id"), I("IntegrId"), I("PartnerId"), L("ConWiseId"), I("ManagedId"), I("UseRanges"), I("ProductId"),
          I("AgrType")},
         {IdTag(), Single("IntegrationId_tag", "IntegrId", false),
          {"PartnerId_tag", {Num("IntegrId"), Num("PartnerId")}, true}}},
        {"user_settings_17_5_1",
         {I("Id"), I("user_id"), M("user_set")},
         {Single("UserId_tag", "user_id", true)}},
    };
    // The vector is returned by value and ends up in DeclaredTables' static.
    return tables;
}

}  // namespace

// Builds a new TableStructure on each call, owned by the caller. Fields keep their declared order.
std::unique_ptr<TableStructure> DeclaredTable::Structure() const {
    auto structure = std::make_unique<TableStructure>();
    for (const FieldInfo& field : fields) {
        structure->AddField(field);
    }
    for (const DeclaredTag& tag : tags) {
        // The two bits are ORed. For location_distance's FrTo_tag, skipDeleted is false and unique
        // is true, so only Unique is set.
        const uint32_t flags = (tag.skipDeleted ? uint32_t{IIndexInfo::SkipDeleted} : 0u) |
                              (tag.unique ? uint32_t{IIndexInfo::Unique} : 0u);
        // One IndexInfo per tag, in declared order, carrying the tag's name, filter text and
        // flags.
        auto index = std::make_shared<IndexInfo>(tag.name, tag.filter, flags);
        for (const DeclaredItem& item : tag.items) {
            // Items keep their declared order, and the last argument is 1 for every item.
            index->AddItem(item.field, item.direction, item.firstCharacter, item.length, 1);
        }
        structure->AddIndex(index);
    }
    return structure;
}

const std::vector<DeclaredTable>& DeclaredTables() {
    // MakeTables runs only on the first call; later calls return the same vector, which lives
    // until the program ends.
    static const std::vector<DeclaredTable> tables = MakeTables();
    return tables;
}

}  // namespace codebase_test
