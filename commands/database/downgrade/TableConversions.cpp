/*
 * Converts single tables of a database folder back to the structures an older release reads,
 * writing results into a per-stage downgrade folder rather than into the input folder. Storage
 * node, user and partner tables are copied, then opened with an older structure and a history
 * whose converter maps each newer record to an older one, so the table layer does the rewrite.
 * Product features and user settings are instead read through persistency objects from copies in a
 * temporary work folder. Products are changed in memory and written back to their copy; user
 * settings are filtered and written into a freshly built older table. Direct table work creates
 * its own environment, holds its mutex while tables are open, and destroys it afterwards.
 */
#include "commands/database/downgrade/TableConversions.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <vector>

#include <json/value.h>
#include <json/writer.h>

#include "base/Exception.h"
#include "base/Fraction.h"
#include "base/PathJoin.h"
#include "codebase/CodeBaseEnvironment.h"
#include "codebase/CodeBaseExceptions.h"
#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "codebase/IndexInfo.h"
#include "codebase/TableStructure.h"
#include "codebase/TableStructureHistory.h"
#include "commands/database/downgrade/TableChangeEngine.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/logging/StoredSecrets.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/NumberTexts.h"
#include "model/ProductFeature.h"
#include "persistency/codebase/ProductPersistencyCodeBase.h"
#include "persistency/codebase/UserSettingsPersistencyCodeBase.h"
#include "persistency/schema/ViewSettingsJson.h"

namespace cloud {

namespace {

const char* const kTableConversionSuffixes[] = {".d", ".e", ".x"};

// Callers pair each environment with DestroyCodeBaseEnvironment once their tables are closed.
std::unique_ptr<CodeBaseEnvironment> CreateTableConversionEnvironment() {
    return CreateCodeBaseEnvironment(Fraction(4, 1) * Fraction(1048576, 1));
}

// Copies the tables' files into a fresh work folder of the stage.
DowngradeWorkFolder CopyTablesToWorkFolder(const std::string& path, const std::string& stage,
                                           const std::vector<std::string>& tables) {
    DowngradeWorkFolder work;
    work.folder = JoinPath(GetDowngradeFolder(path, stage), ".work");
    // Clearing first means files left by an earlier run never mix into this run's copies.
    FileSystemHelper::RemoveAll(work.folder);
    FileSystemHelper::CreateDirectories(work.folder);
    // Set only once the folder exists; the destructor then removes the folder and every copy when
    // this object goes out of scope.
    work.owned = true;
    for (const std::string& table : tables) {
        for (const char* suffix : kTableConversionSuffixes) {
            const std::string source = JoinPath(path, table + suffix);
            if (FileSystemHelper::Exists(source)) {
                FileSystemHelper::CopyFile(source, JoinPath(work.folder, table + suffix),
                                           true);
            }
        }
    }
    return work;
}

// The product features: the newer data-source selection (67) goes back to
// the older flag (66); "All" is the only value meaning every source.
void DowngradeFeatureMap(FeatureMap& features) {
    const auto newer = features.find(ProductFeature::AdjustableDatasourceBackupSelection);
    // An older flag already present wins and is left as is; only a newer value without an older
    // counterpart is translated, e.g. "All" gives "1" and any other text gives "0".
    if (features.count(ProductFeature::AdjustableBackupSelection) == 0 && newer != features.end()) {
        features[ProductFeature::AdjustableBackupSelection] = newer->second == "All" ? "1" : "0";
    }
    // Erased in every case, also when the older flag was kept, so no product written back carries
    // the newer key.
    features.erase(ProductFeature::AdjustableDatasourceBackupSelection);
}

// --- Older structures -------------------------------------------------------

const FieldInfo kLegacyStorageNodeFields[] = {
    {"Id", FieldInfo::Int32},           {"Name", FieldInfo::Character, 52},
    {"Family", FieldInfo::Character, 52}, {"User", FieldInfo::Character, 52},
    {"Password", FieldInfo::Character, 52}, {"Details", FieldInfo::Memo},
    {"Path", FieldInfo::Character, 52}, {"StorageId", FieldInfo::Int32},
    {"LocationId", FieldInfo::Int32},   {"State", FieldInfo::Int32},
    {"ActiveAcc", FieldInfo::Int32},    {"TotalAcc", FieldInfo::Int32},
    {"UsedStor", FieldInfo::Int64},     {"TotalStor", FieldInfo::Int64},
    {"PrivlStor", FieldInfo::Int64},    {"Mode", FieldInfo::Int32},
    {"Message", FieldInfo::Memo},       {"Cert", FieldInfo::Memo},
    {"CertStartD", FieldInfo::Int32},   {"CertEndD", FieldInfo::Int32},
    {"CertPin", FieldInfo::Memo},
};

// Field order here is the older record layout: ContPersId lies before EmAddr and FullName before
// FstLogTime, the places the user history's field changes name.
const FieldInfo kLegacyUserFields[] = {
    {"Id", FieldInfo::Int32},          {"PartnerId", FieldInfo::Int32},
    {"Name", FieldInfo::Character, 52}, {"Password", FieldInfo::Character, 52},
    {"RoleId", FieldInfo::Int32},      {"ContPersId", FieldInfo::Int32},
    {"EmAddr", FieldInfo::Memo},       {"EmAddrHash", FieldInfo::Character, 16},
    {"FullName", FieldInfo::Character, 52}, {"FstLogTime", FieldInfo::Int32},
    {"LstLogTime", FieldInfo::Int32},  {"DcaStatus", FieldInfo::Numeric, 1},
    {"DcaGuid", FieldInfo::Character, 52}, {"DcaInfo", FieldInfo::Character, 52},
    {"PwdHash", FieldInfo::Character, 52},
};

// ConWiseId is 64-bit and ManagedId a 32-bit integer here; ConvertCwPartnerRecord fills both from
// the newer 32-bit and character fields.
const FieldInfo kLegacyCwPartnerFields[] = {
    {"Id", FieldInfo::Int32},        {"IntegrId", FieldInfo::Int32},
    {"PartnerId", FieldInfo::Int32}, {"ConWiseId", FieldInfo::Int64},
    {"ManagedId", FieldInfo::Int32}, {"UseRanges", FieldInfo::Int32},
    {"ProductId", FieldInfo::Int32}, {"AgrType", FieldInfo::Int32},
};

// user_set holds one single-line JSON document per record, written into field index 2 by
// DowngradeUserSettings.
const FieldInfo kLegacyUserSettingsFields[] = {
    {"Id", FieldInfo::Int32},
    {"user_id", FieldInfo::Int32},
    {"user_set", FieldInfo::Memo},
};

// Every tag skips deleted records; a unique tag adds the Unique flag on top.
std::shared_ptr<IndexInfo> MakeTableConversionTag(const std::string& name, bool unique) {
    return std::make_shared<IndexInfo>(
        name, unique ? IIndexInfo::SkipDeleted | IIndexInfo::Unique : IIndexInfo::SkipDeleted);
}

}  // namespace

const TableStructure& GetLegacyStorageNodeStructure() {
    // A function-local static, so the structure is built once, on first call, with initialisation
    // the language makes thread-safe, and the same reference is returned afterwards.
    static const StaticTableStructure structure(
        kLegacyStorageNodeFields, std::size(kLegacyStorageNodeFields), [](TableStructure& s) {
            AddSingleFieldIndex(s, "Id_tag", "Id", 2);
            AddSingleFieldIndex(s, "LocId_tag", "LocationId", 1);
            auto tag = MakeTableConversionTag("StIdNm2_tg", true);
            tag->AddItem("StorageId", IndexInfo::None, -1, 10, 1).AddItem("Name", IndexInfo::None, 3, 50, 1);
            s.AddIndex(tag);
        });
    return structure;
}

const TableStructure& GetLegacyUserStructure() {
    static const StaticTableStructure structure(
        kLegacyUserFields, std::size(kLegacyUserFields), [](TableStructure& s) {
            AddSingleFieldIndex(s, "Id_tag", "Id", 2);
            auto partnerName = MakeTableConversionTag("PtnNam_tag", true);
            partnerName->AddItem("PartnerId", IndexInfo::None, -1, 10, 1).AddItem("Name", IndexInfo::None, 3, 50, 1);
            s.AddIndex(partnerName);
            auto hash = MakeTableConversionTag("EmailAddressHash_tag", false);
            hash->AddItem("EmAddrHash", IndexInfo::None, -1, 0, 1);
            s.AddIndex(hash);
            auto name = MakeTableConversionTag("Nam_tag", false);
            name->AddItem("Name", IndexInfo::None, 3, 50, 1);
            s.AddIndex(name);
        });
    return structure;
}

const TableStructure& GetLegacyCwPartnerStructure() {
    static const StaticTableStructure structure(
        kLegacyCwPartnerFields, std::size(kLegacyCwPartnerFields), [](TableStructure& s) {
            AddSingleFieldIndex(s, "Id_tag", "Id", 2);
            AddSingleFieldIndex(s, "IntegrationId_tag", "IntegrId", 1);
            auto tag = MakeTableConversionTag("PartnerId_tag", true);
            tag->AddItem("IntegrId", IndexInfo::None, -1, 10, 1).AddItem("PartnerId", IndexInfo::None, -1, 10, 1);
            s.AddIndex(tag);
        });
    return structure;
}

const TableStructure& GetLegacyUserSettingsStructure() {
    static const StaticTableStructure structure(
        kLegacyUserSettingsFields, std::size(kLegacyUserSettingsFields), [](TableStructure& s) {
            // Flagged unique on user_id; DowngradeUserSettings keeps at most one record per user
            // id, since its map holds one current entry per user, so the rows it appends fit this
            // key.
            auto tag = MakeTableConversionTag("UserId_tag", true);
            tag->AddItem("user_id", IndexInfo::None, -1, 10, 1);
            s.AddIndex(tag);
        });
    return structure;
}

// --- Converters -------------------------------------------------------------

// The older release reads the node's password in clear from a character
// field; it is never logged.
void ConvertStorageNodeRecord(ICodeBaseTable& from, ICodeBaseTable& to) {
    for (const char* field : {"Id", "Name", "Family", "User", "Path", "StorageId", "LocationId",
                              "State", "ActiveAcc", "TotalAcc", "UsedStor", "TotalStor",
                              "PrivlStor", "Mode", "CertStartD", "CertEndD"}) {
        to.CopyField(from, field);
    }
    for (const char* field : {"Details", "Message", "Cert", "CertPin"}) {
        to.CopyMemoField(from, field);
    }
    // The newer Password memo is decrypted so the older character field receives clear text; the
    // value lives only in this local and in the output field.
    const std::string password = DecryptWithBuiltInKey(from.GetMemoValue("Password"));
    // SetString throws when the text does not fit the 52-byte field; the rethrow adds the node id,
    // table path and byte count while keeping the original error code.
    try {
        to.SetString("Password", password);
    } catch (const CodeBaseException& error) {
        // The password itself is never part of the text.
        throw CodeBaseException(std::string(error.what()) + ": the password of storage node #" +
                                    std::to_string(from.GetInt("Id")) + " in " + from.GetTablePath() + " is " +
                                    std::to_string(password.size()) +
                                    " bytes long, longer than the older Password field holds",
                                error.Code());
    }
}

// The longest prefix of text that fits `capacity` bytes without splitting
// a UTF-8 character.
std::string CutTextAtCapacity(const std::string& text, size_t capacity) {
    // Text that already fits, including text of exactly capacity bytes, is returned whole.
    if (text.size() <= capacity) {
        return text;
    }
    size_t length = capacity;
    // text[length] is the first byte left out; while it is a UTF-8 continuation byte (10xxxxxx)
    // the cut moves back. Example: 51 bytes ending in a two-byte character at bytes 49 and 50,
    // capacity 50: text[50] continues, so length drops to 49 and the whole character goes.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return text.substr(0, length);
}

void ConvertUserRecord(ICodeBaseTable& from, ICodeBaseTable& to) {
    // Fields of the same type in both layouts are copied directly; EmAddr is a memo and goes
    // through CopyMemoField, and newer-only fields are dropped simply by not being read.
    for (const char* field : {"Id", "PartnerId", "Name", "Password", "RoleId", "EmAddrHash",
                              "FstLogTime", "LstLogTime", "DcaStatus", "DcaGuid", "DcaInfo",
                              "PwdHash"}) {
        to.CopyField(from, field);
    }
    to.CopyMemoField(from, "EmAddr");
    // ContPersId has no newer source, so every converted user gets 0.
    to.SetInt("ContPersId", 0);
    // FullName holds at most 50 bytes of text after its length prefix.
    const std::string lastName = from.GetMemoValue("LastName");
    // Only LastName feeds FullName; FirstName and Title are not carried over.
    const std::string fullName = CutTextAtCapacity(lastName, 50);
    // A changed size means text was cut; the warning gives the user id and new size, never the
    // name itself.
    if (fullName.size() != lastName.size()) {
        LogRecordStart(LogLevel::Warning) << "Last name of user #" << from.GetInt("Id")
                                          << " cut to " << fullName.size()
                                          << " bytes to fit the older FullName field";
    }
    to.SetString("FullName", fullName);
}

void ConvertCwPartnerRecord(ICodeBaseTable& from, ICodeBaseTable& to) {
    for (const char* field : {"Id", "IntegrId", "PartnerId", "UseRanges", "ProductId", "AgrType"}) {
        to.CopyField(from, field);
    }
    // The newer ConWiseId is read as a 32-bit integer and widened, so every value fits the older
    // 64-bit field.
    to.SetInt64("ConWiseId", static_cast<int64_t>(from.GetInt("ConWiseId")));
    const std::string managed = from.GetString("ManagedId");
    // Newer text that IsIntegerString rejects is stored as -1 instead of failing the record.
    to.SetInt("ManagedId", IsIntegerString(managed) ? std::stoi(managed) : -1);
}

// --- Histories --------------------------------------------------------------

const TableStructureHistory& GetStorageNodeDowngradeHistory() {
    // Built once by an immediately invoked lambda; the same fingerprint tags the converter and
    // each field change, tying them to one newer structure.
    static const TableStructureHistory history = [] {
        const std::string fingerprint = "405FED440547EADEF4AF";
        TableStructureHistory built;
        built.AddVersion(ConvertStorageNodeRecord, fingerprint);
        // The newer memo Password becomes the older 52-byte character field, placed before Details
        // as in kLegacyStorageNodeFields.
        built.AddFieldChange(FieldInfo("Password", FieldInfo::Memo),
                             FieldInfo("Password", FieldInfo::Character, 52), fingerprint, "Details");
        return built;
    }();
    return history;
}

const TableStructureHistory& GetUserDowngradeHistory() {
    static const TableStructureHistory history = [] {
        const std::string fingerprint = "585D0A57BB997C1A4AF9";
        TableStructureHistory built;
        built.AddVersion(ConvertUserRecord, fingerprint);
        // std::nullopt as the older field means Flags exists only in the newer structure and is
        // dropped.
        built.AddFieldChange(FieldInfo("Flags", FieldInfo::Int32), std::nullopt, fingerprint, "");
        for (const char* memo : {"FirstName", "LastName", "Title", "PhNum"}) {
            built.AddFieldChange(FieldInfo(memo, FieldInfo::Memo), std::nullopt, fingerprint, "");
        }
        // std::nullopt as the newer field marks a field only the older structure has;
        // ConvertUserRecord fills ContPersId and FullName.
        built.AddFieldChange(std::nullopt, FieldInfo("ContPersId", FieldInfo::Int32), fingerprint, "EmAddr");
        built.AddFieldChange(std::nullopt, FieldInfo("FullName", FieldInfo::Character, 52), fingerprint,
                             "FstLogTime");
        return built;
    }();
    return history;
}

const TableStructureHistory& GetCwPartnerDowngradeHistory() {
    static const TableStructureHistory history = [] {
        const std::string fingerprint = "E4D5CBD6760D9639258B";
        TableStructureHistory built;
        built.AddVersion(ConvertCwPartnerRecord, fingerprint);
        // ConWiseId widens from 32 to 64 bits and ManagedId turns from text into an integer, each
        // change naming the field it sits before in the older layout.
        built.AddFieldChange(FieldInfo("ConWiseId", FieldInfo::Int32), FieldInfo("ConWiseId", FieldInfo::Int64),
                             fingerprint, "ManagedId");
        built.AddFieldChange(FieldInfo("ManagedId", FieldInfo::Character, 52),
                             FieldInfo("ManagedId", FieldInfo::Int32), fingerprint, "UseRanges");
        return built;
    }();
    return history;
}

namespace {

// Copies the table beside the input and converts the copy on open.
void ConvertTableCopy(const std::string& stage, const std::string& path, const std::string& table,
                      const TableStructure& legacy, const TableStructureHistory& history) {
    const std::string folder = CopyTableToDowngradeFolder(stage, path, table);
    CodeBaseTableFactory factory(folder);
    auto environment = CreateTableConversionEnvironment();
    {
        // The environment's mutex is held for the whole span from creating the table to closing
        // it.
        std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
        auto codeBaseTable = factory.CreateTable(*environment, table);
        codeBaseTable->OpenTable(legacy, history);
        codeBaseTable->CloseTable();
    }
    // Destroyed only after the lock_guard's scope has ended, so the mutex is never destroyed while
    // still locked.
    DestroyCodeBaseEnvironment(environment);
}

}  // namespace

DowngradeWorkFolder::DowngradeWorkFolder(DowngradeWorkFolder&& other) noexcept
    : folder(std::move(other.folder)), owned(other.owned) {
    // Clearing the source's flag leaves the moved-to object as the only one whose destructor
    // removes the folder.
    other.owned = false;
}

DowngradeWorkFolder::~DowngradeWorkFolder() {
    if (owned) {
        std::error_code ignored;
        // Filesystem errors are ignored here, so a failed removal does not throw from a
        // destructor.
        std::filesystem::remove_all(folder, ignored);
    }
}

DowngradeWorkFolder DowngradeProductFeatures(const std::string& path, const std::string& stage) {
    // Without a product data file there is nothing to change: the returned object points at the
    // input folder and, not owning it, never removes it.
    if (!FileSystemHelper::Exists(JoinPath(path, "product.d"))) {
        DowngradeWorkFolder none;
        none.folder = path;
        return none;
    }
    DowngradeWorkFolder work = CopyTablesToWorkFolder(path, stage, {"product"});
    {
        CodeBaseTableFactory factory(work.folder);
        ProductPersistencyCodeBase products(factory);
        std::vector<ProductInfo> all;
        auto iterator = products.EnumerateProducts();
        ProductInfo product;
        // All products are collected and the iterator released before any ModifyProduct, so no
        // enumeration is open on the table while it is written.
        while (iterator->Next(product)) {
            all.push_back(product);
        }
        iterator.reset();
        for (ProductInfo& each : all) {
            DowngradeFeatureMap(each.Features);
            products.ModifyProduct(each);
        }
    }
    // Returned rather than destroyed, so the changed copy outlives this call; it is removed when
    // the caller drops the object.
    return work;
}

void DowngradeUserSettings(const std::string& stage, const std::string& path) {
    // The persistency objects may convert or index what they open: they
    // read copies.
    DowngradeWorkFolder work =
        CopyTablesToWorkFolder(path, stage, {"current_user_settings", "user_settings"});
    // Maps each user id to its current settings id; emplace keeps the first pair when a user id
    // repeats.
    std::map<int32_t, int32_t> current;
    std::vector<UserSettingsInfo> kept;
    try {
        CodeBaseTableFactory factory(work.folder);
        // Older structures are converted on open, in the work copies; one
        // of no known release is refused naming the table and structure.
        CurrentUserSettingsPersistencyCodeBase currentSettings(factory);
        currentSettings.Open(nullptr);
        auto pairs = currentSettings.EnumerateAllCurrentUserSettings();
        CurrentUserSettingsInfo pair;
        while (pairs->Next(pair)) {
            current.emplace(pair.UserId, pair.UserSettingsId);
        }
        pairs.reset();
        CustomUserSettingsPersistencyCodeBase settings(factory);
        settings.Open(nullptr);
        auto records = settings.EnumerateAllUserSettings();
        UserSettingsInfo record;
        while (records->Next(record)) {
            // Records without an id or user id cannot be matched and are skipped.
            if (!record.Id.IsPresent() || !record.UserId.IsPresent()) {
                continue;
            }
            const auto found = current.find(record.UserId.Value());
            // Only a user's current settings record survives. E.g. with current {7→12}, record Id
            // 12 of user 7 is kept and Id 11 of user 7 is not.
            if (found != current.end() && found->second == record.Id.Value()) {
                kept.push_back(record);
            }
            // Reset so fields absent from the next record do not carry over from this one.
            record = UserSettingsInfo();
        }
    } catch (const DatabaseEngineException& error) {
        // The work copies are gone with this stage: name the input tables.
        std::string text = error.what();
        const std::string copies = work.folder + "/";
        // Each occurrence of the work folder prefix is replaced by the input path, so the message
        // names files that still exist after work is destroyed on leaving this function.
        for (size_t at = text.find(copies); at != std::string::npos; at = text.find(copies, at)) {
            text.replace(at, copies.size(), JoinPath(path, ""));
        }
        throw DatabaseEngineException(text, error.Code());
    }

    // Made anew on every run, so a second run gives the same table.
    const std::string folder = GetDowngradeFolder(path, stage);
    for (const char* suffix : kTableConversionSuffixes) {
        // Removing earlier output first makes the table start empty, so a rerun never appends
        // duplicates.
        FileSystemHelper::Remove(JoinPath(folder, std::string("user_settings") + suffix));
    }
    CodeBaseTableFactory factory(folder);
    auto environment = CreateTableConversionEnvironment();
    {
        std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
        auto table = factory.CreateTable(*environment, "user_settings");
        // Opened with the older structure and no history, since every row is written here from
        // scratch.
        table->OpenTable(GetLegacyUserSettingsStructure(), CodeBaseOpenMode::ReadWrite);
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        for (const UserSettingsInfo& record : kept) {
            // Indices 0, 1 and 2 follow kLegacyUserSettingsFields (Id, user_id, user_set); ids
            // come from the table, not from the newer records.
            const int32_t id = table->GetNextId(0);
            auto append = table->Append(TableEditOptions{id, true});
            table->SetInt(0, id);
            Json::Value json;
            UserSettingsJson::Write(record, json);
            table->SetInt(1, record.UserId.Value());
            // The empty indentation gives single-line JSON, and a newline ends each stored
            // document.
            table->SetMemoValue(2, Json::writeString(builder, json) + "\n");
            append->Commit();
        }
        table->CloseTable();
    }
    DestroyCodeBaseEnvironment(environment);
}

void DowngradeStorageNodeTable(const std::string& stage, const std::string& path) {
    // The older release reads the passwords in clear: keep the folder and
    // its files private to the owner.
    const std::string folder = GetDowngradeFolder(path, stage);
    ::chmod(folder.c_str(), 0700);
    std::cout << "The folder " << folder << " holds storage node passwords in clear text"
              << std::endl;
    ConvertTableCopy(stage, path, "storage_node", GetLegacyStorageNodeStructure(),
                     GetStorageNodeDowngradeHistory());
    // Each storage_node file present after conversion is made readable and writable by the owner
    // only.
    for (const char* suffix : kTableConversionSuffixes) {
        const std::string file = JoinPath(folder, std::string("storage_node") + suffix);
        if (FileSystemHelper::Exists(file)) {
            ::chmod(file.c_str(), 0600);
        }
    }
}

void DowngradeUserTable(const std::string& stage, const std::string& path) {
    ConvertTableCopy(stage, path, "user", GetLegacyUserStructure(), GetUserDowngradeHistory());
}

void DowngradeCwPartnerTable(const std::string& stage, const std::string& path) {
    ConvertTableCopy(stage, path, "cw_partner", GetLegacyCwPartnerStructure(),
                     GetCwPartnerDowngradeHistory());
    // The line names the input table, not the converted copy.
    std::cout << "Done processing table " << JoinPath(path, "cw_partner.d") << std::endl;
}

}  // namespace cloud
