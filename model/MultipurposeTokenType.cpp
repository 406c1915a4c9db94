#include "model/MultipurposeTokenType.h"

#include "model/EnumText.h"

std::string MultipurposeTokenTypeToString(MultipurposeTokenType::Enum type) {
    static const EnumText<MultipurposeTokenType::Enum> table{
        {MultipurposeTokenType::ReinstallationPassphrase, "ReinstallationPassphrase"},
        {MultipurposeTokenType::SoftwareServiceAgreement, "SoftwareServiceAgreement"},
    };
    return table.ToText(type, "!\"Undefined multipurpose token type\"");
}
