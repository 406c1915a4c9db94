#include "model/MultiPurposeTokenInfo.h"

#include "core/util/TimeAndQuoting.h"

std::ostream& operator<<(std::ostream& stream, const MultiPurposeToken& token) {
    // The token lets anyone reinstall: only its length shows.
    return stream << "MultiPurposeToken(TokenString: " << std::string(token.TokenString.size(), '*')
                  << ", TokenType: " << static_cast<int32_t>(token.TokenType) << ")";
}

std::ostream& operator<<(std::ostream& stream, const MultiPurposeTokenInfo& info) {
    stream << "MultiPurposeTokenInfo(Token: " << info.Token << ", CreationTime: ";
    return WriteTimestamp(stream, info.CreationTime) << ", Params: " << info.Params << ")";
}
