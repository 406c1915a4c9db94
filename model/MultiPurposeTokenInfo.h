#pragma once

#include <ostream>
#include <string>

#include "core/logging/UnixTime.h"
#include "model/MultipurposeTokenType.h"

struct MultiPurposeToken {
    std::string TokenString;
    MultipurposeTokenType::Enum TokenType = MultipurposeTokenType::Undefined;

    friend bool operator==(const MultiPurposeToken&, const MultiPurposeToken&) = default;
};

struct MultiPurposeTokenInfo {
    MultiPurposeToken Token;
    UnixTime CreationTime;
    std::string Params;

    friend bool operator==(const MultiPurposeTokenInfo&, const MultiPurposeTokenInfo&) = default;
};

// Named text forms; the token text shows as a run of '*' as long as it is.
std::ostream& operator<<(std::ostream& stream, const MultiPurposeToken& token);
std::ostream& operator<<(std::ostream& stream, const MultiPurposeTokenInfo& info);
