#include "commands/database/migration/PartnerSideRecordPrinters.h"

#include <ctime>
#include <string>

#include "model/StatisticsEnumerations.h"

namespace {

template <typename T>
void PrintPartnerSideOptional(std::ostream& stream, const OptionalValue<T>& value) {
    if (value.IsPresent()) {
        stream << value.Value();
    } else {
        stream << "Undefined";
    }
}

// The calendar time of the second count, without a time-zone shift.
void PrintPartnerSideTime(std::ostream& stream, const OptionalValue<UnixTime>& time) {
    if (!time.IsPresent()) {
        stream << "Undefined";
        return;
    }
    const std::time_t seconds = static_cast<std::time_t>(time.Value().Seconds());
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    stream << text;
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, const AutoDeploymentPartnerSettings& settings) {
    stream << "AutoDeploymentPartnerSettings(PartnerId:";
    PrintPartnerSideOptional(stream, settings.PartnerId);
    stream << ", AutoDeploymentState: ";
    PrintPartnerSideOptional(stream, settings.AutoDeploymentState);
    return stream << ")";
}

std::ostream& operator<<(std::ostream& stream, const CustomColumnInfo& column) {
    stream << "{ ";
    if (column.Id.IsPresent()) stream << "id=" << column.Id.Value() << " ";
    if (column.PartnerId.IsPresent()) stream << "partnerId=" << column.PartnerId.Value() << " ";
    if (column.ValueType.IsPresent()) {
        stream << "valueType=" << StatisticsFieldTypeToString(column.ValueType.Value()) << " ";
    }
    if (column.Name.IsPresent() && column.Name.Value().IsSpecified()) {
        stream << "name=\"" << column.Name.Value().Get() << "\" ";
    }
    return stream << "}";
}

std::ostream& operator<<(std::ostream& stream, const EulaInfo& eula) {
    stream << "EulaInfo(PartnerId: " << eula.PartnerId << ", UserId: ";
    PrintPartnerSideOptional(stream, eula.UserId);
    stream << ", RepresentativeName: " << eula.RepresentativeName
           << ", RepresentativeRole: " << eula.RepresentativeRole << ", AcceptanceTimestamp: ";
    PrintPartnerSideTime(stream, eula.AcceptanceTimestamp);
    stream << ", PostponementTimestamp: ";
    PrintPartnerSideTime(stream, eula.PostponementTimestamp);
    stream << ", DeclinementTimestamp: ";
    PrintPartnerSideTime(stream, eula.DeclinementTimestamp);
    return stream << ")";
}

std::ostream& operator<<(std::ostream& stream, const PartnerOptionInfo& option) {
    return stream << "{ id " << option.Id << ", partnerId " << option.PartnerId << ", lowStorageEfficiencyLimit "
                  << option.LowStorageEfficiencyLimit << ", highStorageEfficiencyLimit "
                  << option.HighStorageEfficiencyLimit << ", cabinetEfficiencyLimit " << option.CabinetEfficiencyLimit
                  << ", cabinetCountLimit " << option.CabinetCountLimit << "}";
}

std::ostream& operator<<(std::ostream& stream, const SalesForceIntegrationInfo& integration) {
    stream << "SalesForceIntegrationInfo(PartnerId: ";
    PrintPartnerSideOptional(stream, integration.PartnerId);
    stream << ", UpdateTimestamp: ";
    PrintPartnerSideTime(stream, integration.UpdateTimestamp);
    stream << ", BackupStatus: ";
    PrintPartnerSideOptional(stream, integration.BackupStatus);
    return stream << ")";
}

std::ostream& operator<<(std::ostream& stream, const ShortLinkInfo& link) {
    stream << "ShortLinkInfo(Id: ";
    PrintPartnerSideOptional(stream, link.Id);
    stream << ", Value: ";
    PrintPartnerSideOptional(stream, link.Value);
    stream << ", AccountId: ";
    PrintPartnerSideOptional(stream, link.AccountId);
    return stream << ")";
}
