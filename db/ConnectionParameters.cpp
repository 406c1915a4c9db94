#include "db/ConnectionParameters.h"

#include "base/Exception.h"
#include "core/util/PercentCodec.h"
#include "core/util/Uri.h"

namespace db {

namespace {

// A decoded NUL would end the text where the C libraries read it: SQLite
// would open, and the lock file would name, a shorter file than the URI
// gives, and a MySQL session would reach another database.
void RefuseNulByte(const std::string& text, const std::string& part, const std::string& decoded) {
    if (decoded.find('\0') == std::string::npos) return;
    throw SpecificException<105>("The database URI \"" + MaskUriPassword(text) +
                                 "\" holds a NUL byte (%00) in its " + part + ": no name can hold one");
}

}  // namespace

// Read with core's URI steps, but the authority and the path keep their
// own rules: a raw '@' may stand in a password (the user information ends
// at the last '@'), the host is decoded also before a port, and a path
// such as "/C:/x" keeps its leading '/'.
DatabaseUri DatabaseUri::Parse(const std::string& text) {
    DatabaseUri uri;
    const size_t position = SplitUriScheme(text, uri.scheme);
    if (uri.scheme == "sqlite") {
        // All after "sqlite://" is the file path: "sqlite://rel/x.db" is the
        // relative path rel/x.db, never a host "rel" and the path "/x.db".
        uri.path = PercentDecode(text.substr(position));
        RefuseNulByte(text, "file path", uri.path);
        return uri;
    }
    size_t authorityEnd = text.find_first_of("/?", position);
    if (authorityEnd == std::string::npos) authorityEnd = text.size();
    std::string authority = text.substr(position, authorityEnd - position);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        ParseUriUserInfo(authority.substr(0, at), uri.user, uri.password);
        authority = authority.substr(at + 1);
    }
    const size_t colon = authority.find(':');
    uri.host = PercentDecode(authority.substr(0, colon));
    if (colon != std::string::npos) uri.port = authority.substr(colon + 1);
    RefuseNulByte(text, "user", uri.user);
    RefuseNulByte(text, "password", uri.password);
    RefuseNulByte(text, "host", uri.host);
    if (authorityEnd >= text.size()) return uri;

    const size_t question = text.find('?', authorityEnd);
    uri.path = PercentDecode(text.substr(authorityEnd, question == std::string::npos ? std::string::npos
                                                                                 : question - authorityEnd));
    RefuseNulByte(text, "path", uri.path);
    if (question == std::string::npos) return uri;
    uri.query = ParseUriQuery(text.substr(question + 1));
    for (const auto& [name, value] : uri.query) RefuseNulByte(text, "query", name + value);
    return uri;
}

std::string MaskUriPassword(const std::string& text) {
    const size_t schemeEnd = text.find("://");
    const size_t start = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    size_t authorityEnd = text.find_first_of("/?", start);
    if (authorityEnd == std::string::npos) authorityEnd = text.size();
    const size_t at = text.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at == std::string::npos || at < start) return text;
    const size_t colon = text.find(':', start);
    if (colon == std::string::npos || colon > at) return text;
    return text.substr(0, colon + 1) + "***" + text.substr(at);
}

ConnectionParameters ConnectionParameters::FromUri(const DatabaseUri& uri) {
    ConnectionParameters parameters;
    parameters.user = uri.user;
    parameters.password = uri.password;
    parameters.host = uri.host;
    if (!uri.port.empty()) {
        size_t used = 0;
        unsigned long port = 0;
        try {
            port = std::stoul(uri.port, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != uri.port.size() || port == 0 || port > 65535) {
            throw SpecificException<105>("The port \"" + uri.port + "\" of the MySQL URI is not a port number");
        }
        parameters.port = static_cast<uint32_t>(port);
    }
    parameters.database = uri.path.empty() || uri.path[0] != '/' ? uri.path : uri.path.substr(1);
    const auto socket = uri.query.find("socket");
    if (socket != uri.query.end()) parameters.socket = socket->second;
    if (parameters.host.empty() && parameters.socket.empty()) {
        throw SpecificException<105>("The MySQL URI names no host");
    }
    if (parameters.database.empty()) {
        throw SpecificException<105>("The MySQL URI names no database");
    }
    return parameters;
}

ConnectionParameters ConnectionParameters::FromUri(const std::string& text) {
    return FromUri(DatabaseUri::Parse(text));
}

ConnectionParameters ConnectionParameters::FromSqliteUri(const DatabaseUri& uri) {
    ConnectionParameters parameters;
    parameters.database = uri.path.empty() ? ":memory:" : uri.path;
    return parameters;
}

}  // namespace db
