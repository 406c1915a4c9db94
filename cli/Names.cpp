/*
 * Matches typed names against registered ones. NormalizeName gives the registered spelling, and
 * FindUniquePrefix resolves it against whatever an enumerator yields.
 */
#include "cli/Names.h"

namespace CommandLine {

namespace {

bool IsSmall(char c) { return c >= 'a' && c <= 'z'; }
bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

class ListNameEnumerator : public INameEnumerator {
public:
    explicit ListNameEnumerator(std::vector<std::string> names) : m_names(std::move(names)) {}
    bool Next(std::string& name) override {
        if (m_position >= m_names.size()) return false;
        name = m_names[m_position++];
        return true;
    }

private:
    std::vector<std::string> m_names;
    size_t m_position = 0;
};

}  // namespace

std::unique_ptr<INameEnumerator> CreateListNameEnumerator(std::vector<std::string> names) {
    return std::make_unique<ListNameEnumerator>(std::move(names));
}

std::string NormalizeName(const std::string& name) {
    std::string result = name;
    // Starting at 1 keeps the first character as typed, and only an ASCII capital after an ASCII
    // small letter splits, so HTTPServer and a1B come out unchanged.
    for (size_t i = 1; i < result.size(); ++i) {
        if (result[i] == '_') {
            result[i] = '-';
        } else if (IsCapital(result[i]) && IsSmall(result[i - 1])) {
            result[i] = static_cast<char>(result[i] - 'A' + 'a');
            result.insert(i, 1, '-');
            ++i;
        }
    }
    return result;
}

SearchResult FindUniquePrefix(INameEnumerator& enumerator, const std::string& normalizedName,
                              std::string& fullName) {
    std::string result;
    std::string name;
    // Trusts the enumerator's filtering and order: a second name means MultipleMatches unless the
    // first was exact. With node and node-host, typing node gives node, while no gives
    // MultipleMatches; fullName is written only on SingleMatch.
    while (enumerator.Next(name)) {
        if (!result.empty()) {
            return SearchResult::MultipleMatches;
        }
        result = name;
        if (result == normalizedName) {
            break;
        }
    }
    if (result.empty()) {
        return SearchResult::NoMatch;
    }
    fullName = result;
    return SearchResult::SingleMatch;
}

}  // namespace CommandLine
