#include "model/StatisticsValues.h"

#include <sstream>

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/NumberTexts.h"
#include "model/StatisticsFields.h"
#include "model/StatisticsTextConversions.h"

namespace {

constexpr int32_t StatisticsErrorCode = 105;
constexpr const char* LogPrefix = "[AccountStatisticsHelper] ";
constexpr const char* Mask = "***";

const Variant& SharedUndefinedValue() {
    static const Variant undefined;
    return undefined;
}

// The account token may be a credential; warnings show only that one was given.
std::string MaskedToken(const std::string& token) { return token.empty() ? token : Mask; }

LogRecord AccountWarning(const std::string& token, const std::string& installationId) {
    LogRecord record = LogRecordStart(LogLevel::Warning);
    record << LogPrefix << "[" << MaskedToken(token) << "] [" << installationId << "] ";
    return record;
}

// A cell read as an integer. A text that holds no number counts as the
// default, with a warning, so that one bad cell does not stop the repair of
// the whole record.
int64_t ReadInteger(StatisticsValues& values, int32_t field, int64_t fallback,
                    const std::string& token, const std::string& installationId) {
    const Variant& cell = values.At(field);
    try {
        return cell.ToInt64OrDefault(fallback);
    } catch (const std::exception&) {
        AccountWarning(token, installationId)
            << "Field " << StatisticsFieldShortName(field) << " holds no number: \""
            << cell.ToStringOrDefault("") << "\"";
        return fallback;
    }
}

void ResetNegativeSize(StatisticsValues& values, int32_t field, const char* what,
                       const std::string& token, const std::string& installationId) {
    const int64_t size = ReadInteger(values, field, 0, token, installationId);
    if (size < 0) {
        AccountWarning(token, installationId) << what << values.Get(field).ToString();
        values.At(field).SetInteger(0);
    }
}

size_t Utf8BoundaryAtOrBefore(const std::string& text, size_t position) {
    // Back off at most three continuation bytes: one character.
    for (int step = 0; step < 3 && position > 0 && position < text.size(); ++step) {
        if ((static_cast<unsigned char>(text[position]) & 0xC0) != 0x80) {
            break;
        }
        --position;
    }
    return position;
}

std::vector<CommonStatisticsDefault> BuildCommonDefaults() {
    using namespace StatisticsField;
    const Variant zero(int64_t{0});
    const Variant empty(std::string{});
    return {
        {UsedStorage, zero},
        {TotalCabinetsCount, zero},
        {CabStorageEfficiency, zero},
        {EfficientCabCount_0_25, zero},
        {EfficientCabCount_25_50, zero},
        {EfficientCabCount_50_75, zero},
        {ActivePlugins, empty},
        {SimpleStatus, Variant(int64_t{1})},
        {DashboardEmail, empty},
        {DashboardLanguage, empty},
        {DashboardFrequency, zero},
        {TimeZone, zero},
        {OsType, zero},
        {OsVersion, empty},
        {ClientVersion, empty},
        {MachineName, empty},
        {IpAddress, empty},
        {ExternalIpAddress, empty},
        {MacAddress, empty},
        {LocalMirraneEnabled, zero},
        {BackupServerSynchronizationStatus, zero},
        {LocalMirraneSynchronizationStatus, zero},
        {TotalArchivedSize, zero},
        {RetentionUnits, empty},
        {ActivityDescription, empty},
        {MachineManufacturer, empty},
        {MachineModel, empty},
        {InstallationMode, zero},
        {RestoreDashboardEmail, empty},
        {RestoreDashboardLanguage, empty},
        {RestoreDashboardFrequency, zero},
        {StandbyImageEnabled, zero},
        {StandbyImageStatus, zero},
        {ProfileVersion, zero},
        {HyperVVirtualMachineCount, zero},
        {EsxVirtualMachineCount, zero},
        {EncryptionStatus, empty},
    };
}

std::vector<PluginStatisticsDefault> BuildPluginDefaults() {
    using namespace PluginStatisticsSlot;
    const Variant zero(int64_t{0});
    return {
        {LastSessionStatus, zero},
        {LastSessionSelectedCount, zero},
        {LastSessionProcessedCount, zero},
        {LastSessionErrorsCount, zero},
        {LastSessionSelectedSize, zero},
        {LastSessionProcessedSize, zero},
        {LastSessionSentSize, zero},
        {ProtectedSize, zero},
        {ColorBar, Variant(std::string{})},
        {LastSuccessfulSessionTimestamp, zero},
        {PreRecentSessionSelectedCount, zero},
        {PreRecentSessionSelectedSize, zero},
        {SessionDuration, zero},
        {Retention, zero},
        {LastSessionTimestamp, zero},
        {LastSuccessfulSessionStatus, zero},
        {LastCompletedSessionStatus, zero},
        {LastCompletedSessionTimestamp, zero},
    };
}

}  // namespace

void CheckStatisticsField(int32_t field) {
    if (!IsValidStatisticsField(field)) {
        throw Exception("Field is out of bounds", StatisticsErrorCode);
    }
}

StatisticsValues::StatisticsValues() : m_cells(InitialCellCount) {}

Variant& StatisticsValues::At(int32_t field) {
    CheckStatisticsField(field);
    Grow(static_cast<size_t>(field) + 1);
    return m_cells[static_cast<size_t>(field)];
}

const Variant& StatisticsValues::Get(int32_t field) const {
    CheckStatisticsField(field);
    if (static_cast<size_t>(field) < m_cells.size()) {
        return m_cells[static_cast<size_t>(field)];
    }
    return SharedUndefinedValue();
}

void StatisticsValues::Set(int32_t field, const Variant& value) { At(field) = value; }

void StatisticsValues::Clear() { m_cells.clear(); }

void StatisticsValues::Grow(size_t count) {
    if (m_cells.size() < count) {
        m_cells.resize(count);
    }
}

std::unique_ptr<StatisticsValuesEnumerator> StatisticsValues::Enumerate(int32_t firstField,
                                                                        int32_t endField) const {
    return std::make_unique<StatisticsValuesEnumerator>(*this, firstField, endField);
}

StatisticsValuesEnumerator::StatisticsValuesEnumerator(const StatisticsValues& values,
                                                       int32_t next, int32_t end)
    : m_values(&values), m_next(next < 0 ? 0 : next), m_end(end) {}

bool StatisticsValuesEnumerator::Next(int32_t& field, Variant& value) {
    while (m_next < m_end && static_cast<size_t>(m_next) < m_values->Size()) {
        const int32_t current = m_next++;
        if (!IsValidStatisticsField(current)) {
            continue;
        }
        const Variant& cell = m_values->Get(current);
        if (cell.IsDefined()) {
            field = current;
            value = cell;
            return true;
        }
    }
    return false;
}

void ThrowInvalidPluginField(int32_t dataSource, int32_t slot) {
    ThrowSpecificException105(MessageStream() << "Plugin field {" << dataSource << "," << slot << "} is invalid");
}

Variant& PluginStatisticsValues::At(int32_t slot) {
    if (!IsValidDataSource(m_dataSource) || slot < 0 || slot >= StatisticsField::SlotCount) {
        ThrowInvalidPluginField(m_dataSource, slot);
    }
    if (!QUINDLE_ASSERT(m_values != nullptr)) {
        ThrowSpecificException105(MessageStream() << "Plugin field {" << m_dataSource << ","
                                                  << slot << "} has no statistics values");
    }
    return m_values->At(PluginStatisticsFieldIndex(m_dataSource, slot, m_restore));
}

std::span<const CommonStatisticsDefault> CommonStatisticsDefaults() {
    static const std::vector<CommonStatisticsDefault> defaults = BuildCommonDefaults();
    return defaults;
}

std::span<const PluginStatisticsDefault> PluginStatisticsDefaults() {
    static const std::vector<PluginStatisticsDefault> defaults = BuildPluginDefaults();
    return defaults;
}

void ApplyCommonStatisticsDefaults(StatisticsValues& values) {
    for (const CommonStatisticsDefault& row : CommonStatisticsDefaults()) {
        Variant& cell = values.At(row.Field);
        if (cell.IsUndefined()) {
            cell = row.Value;
        }
    }
}

void ApplyPluginStatisticsDefaults(StatisticsValues& values, int32_t dataSource, bool restore) {
    PluginStatisticsValues view(&values, dataSource, restore);
    for (const PluginStatisticsDefault& row : PluginStatisticsDefaults()) {
        Variant& cell = view.At(row.Slot);
        if (cell.IsUndefined()) {
            cell = row.Value;
        }
    }
}

void AccountStatisticsHelper(StatisticsValues& values, const std::string& token,
                             const std::string& installationId) {
    using namespace StatisticsField;
    Variant& mode = values.At(InstallationMode);
    if (mode.IsUndefined() && !installationId.empty()) {
        mode.SetInteger(statistics_text::InstallationModeFromInstallationId(installationId));
    }
    if (ReadInteger(values, SimpleStatus, -1, token, installationId) == 0) {
        values.At(SimpleStatus).SetInteger(1);
    }
    if (ReadInteger(values, ProfileId, -1, token, installationId) == 0) {
        values.At(ProfileId).Clear();
    }
    ResetNegativeSize(values, UsedStorage, "Negative used storage: ", token, installationId);
    ResetNegativeSize(values, TotalArchivedSize, "Negative total archived size: ", token,
                      installationId);
    NormalizeDashboardLanguage(values.At(DashboardLanguage));
    NormalizeDashboardLanguage(values.At(RestoreDashboardLanguage));
    TruncateListValue(values.At(DashboardEmail), EmailListLimit);
    TruncateListValue(values.At(RestoreDashboardEmail), EmailListLimit);
    TruncateListValue(values.At(IpAddress), IpAddressListLimit);
    TruncateListValue(values.At(MacAddress), MacAddressListLimit);
}

void NormalizeDashboardLanguage(Variant& cell) {
    const std::string text = cell.ToStringOrDefault("");
    if (text.empty()) {
        return;
    }
    const int32_t language = text.size() == 1 ? StringToInt(text)
                                              : statistics_text::LanguageFromText(text);
    cell.SetText(statistics_text::LanguageName(language));
}

void TruncateListValue(Variant& cell, const ListValueLimit& limit) {
    const std::string text = cell.ToStringOrDefault("");
    if (text.size() <= limit.MaxLength) {
        return;
    }
    std::string cut = text.substr(0, limit.MaxLength);
    const size_t separator = cut.find_last_of(limit.Separators);
    if (separator != std::string::npos) {
        cut.resize(separator + 1);
    } else {
        // Never leave half a UTF-8 character at the end.
        cut.resize(Utf8BoundaryAtOrBefore(text, limit.MaxLength));
    }
    cell.SetText(cut);
}

std::ostream& operator<<(std::ostream& stream, const StatisticsValues& values) {
    stream << "StatisticsValues{";
    const auto enumerator = values.Enumerate(0, StatisticsField::Count);
    int32_t field = 0;
    Variant value;
    bool first = true;
    while (enumerator->Next(field, value)) {
        stream << (first ? "" : ", ") << StatisticsFieldShortName(field) << '=';
        first = false;
        if (IsSecretStatisticsField(field)) {
            stream << Mask;
        } else {
            stream << (value.GetKind() == Variant::Text ? "\"" + value.ToString() + "\""
                                                        : value.ToString());
        }
    }
    return stream << '}';
}

std::string StatisticsValuesToText(const StatisticsValues& values) {
    std::ostringstream stream;
    stream << values;
    return stream.str();
}
