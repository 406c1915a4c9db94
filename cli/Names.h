#pragma once

#include <memory>
#include <string>
#include <vector>

namespace CommandLine {

// Yields registered names that start with a prefix, in ascending byte order.
class INameEnumerator {
public:
    virtual ~INameEnumerator() = default;
    // False when no name is left.
    virtual bool Next(std::string& name) = 0;
};

// Yields the names of a list that a registry has already filtered and sorted.
std::unique_ptr<INameEnumerator> CreateListNameEnumerator(std::vector<std::string> names);

enum class SearchResult { NoMatch = 0, SingleMatch = 1, MultipleMatches = 2 };

// "_" becomes "-", and a capital after a small letter becomes "-" and the
// small letter: node_gateway_host and nodeGatewayHost give node-gateway-host.
std::string NormalizeName(const std::string& name);

// An exact name wins over longer names that start with it, because the
// enumerator yields it first.
SearchResult FindUniquePrefix(INameEnumerator& enumerator, const std::string& normalizedName,
                              std::string& fullName);

}  // namespace CommandLine
