#include "core/util/Scrambler.h"
#include "core/util/Uri.h"

Uri& Uri::AddSignature(const std::string& parameterName, const std::string& keyText) {
    std::string signedText;
    for (const auto& [name, value] : GetQueryParameters()) {
        signedText += name;
        signedText += value;
    }
    signedText += keyText;
    Scrambler scrambler;
    return AddQueryParameter({parameterName, scrambler.Sign(signedText, "")});
}
