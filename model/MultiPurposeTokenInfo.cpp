#include "model/MultiPurposeTokenInfo.h"

#include "model/RecordPrinter.h"

std::ostream& operator<<(std::ostream& stream, const MultiPurposeToken& token) {
    RecordPrinter(stream, "MultiPurposeToken")
        .Secret("TokenString", token.TokenString)
        .Field("TokenType", token.TokenType);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const MultiPurposeTokenInfo& info) {
    RecordPrinter(stream, "MultiPurposeTokenInfo")
        .Field("Token", info.Token)
        .Field("CreationTime", info.CreationTime)
        .Field("Params", info.Params);
    return stream;
}
