#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>

struct UriAuthority {
    std::string User;
    std::string Password;
    std::string Host;
    std::string Port;
};

// A parsed URI. Parsing accepts any text: unexpected characters stay in the
// components and broken escapes stay as they are.
class Uri {
public:
    enum Component : uint32_t {
        SchemeComponent = 1,
        UserInfoComponent = 2,
        HostComponent = 4,
        PathComponent = 8,
        QueryComponent = 16,
        AllComponents = 31,
    };
    using QueryParameters = std::multimap<std::string, std::string>;

    Uri() = default;
    Uri(const Uri& base, const std::string& segment);

    static Uri Parse(const std::string& text);

    Uri& AppendPath(const std::string& segment);
    void SetPath(const std::string& path);
    const std::string& GetPath() const { return Path; }
    // Throws Exception 101 "Parent URI not found" when the path has no '/'.
    Uri GetParent() const;

    Uri& AddQueryParameter(const std::pair<std::string, std::string>& parameter);
    bool GetQueryParameter(const std::string& name, std::string& value) const;
    QueryParameters GetQueryParameters() const { return m_query; }
    // Signs the unescaped query (each name directly followed by its value,
    // in order) and the key text, and adds the signature under the name.
    Uri& AddSignature(const std::string& parameterName, const std::string& keyText);

    UriAuthority GetAuthority() const { return {User, Password, Host, Port}; }

    // The wire form of the selected components; it carries the password.
    std::string ToString(uint32_t mask = AllComponents) const;
    // The same with the password replaced by "***": for logs and messages.
    std::string ToMaskedString(uint32_t mask = AllComponents) const;

    std::string Scheme;
    std::string User;
    std::string Password;
    std::string Host;
    std::string Port;
    std::string Path;

private:
    std::string Compose(uint32_t mask, bool maskPassword) const;

    QueryParameters m_query;
};

// Printing a Uri never shows its password.
std::ostream& operator<<(std::ostream& stream, const Uri& uri);

std::string EscapeUriComponent(const std::string& text, const char* safeCharacters);
std::string UnescapeUriComponent(const std::string& text);

// The steps of Uri::Parse that readers of other URI forms share.
// The scheme before "://" ("" without one); returns where the rest begins.
size_t SplitUriScheme(const std::string& text, std::string& scheme);
// "user[:password]" split at the first ':', both percent-decoded; the
// password is "" without a ':'.
void ParseUriUserInfo(const std::string& userInfo, std::string& user, std::string& password);
// The query after '?': pieces split at '&', empty ones skipped, each split
// at its first '=' (none: the value is ""), names and values
// percent-decoded, in their order.
std::multimap<std::string, std::string> ParseUriQuery(const std::string& query);

// A host with an optional port.
class NetworkAddress {
public:
    NetworkAddress() = default;
    NetworkAddress(std::string host, std::string port)
        : Host(std::move(host)), Port(std::move(port)) {}

    // Splits at the first ':'; without one the whole text is the host.
    static NetworkAddress Parse(const std::string& text);
    std::string ToString() const;

    bool operator==(const NetworkAddress& other) const {
        return Host == other.Host && Port == other.Port && Picked == other.Picked;
    }
    bool operator<(const NetworkAddress& other) const {
        return Host != other.Host ? Host < other.Host : Port < other.Port;
    }

    std::string Host;
    std::string Port;
    // Set only by the remote address picker on the addresses it picked from.
    bool Picked = false;
};
