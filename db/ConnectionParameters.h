#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace db {

// A database connection URI taken apart: "sqlite://" + path, or
// "mysql://[user[:password]@]host[:port]/database[?socket=path]". User,
// password, path and query values are percent-decoded. Of a "sqlite://"
// URI everything after the scheme is the path, relative to the working
// folder unless it starts with "/"; empty for "sqlite://" alone. A part
// that decodes to a NUL byte is refused (SpecificException<105>).
struct DatabaseUri {
    std::string scheme;
    std::string user;
    std::string password;
    std::string host;
    std::string port;
    std::string path;
    std::multimap<std::string, std::string> query;

    static DatabaseUri Parse(const std::string& text);
};

// The URI with its password replaced by "***", for messages and logs.
std::string MaskUriPassword(const std::string& text);

// Where a connection goes. For SQLite only the database (the file path,
// ":memory:" or empty for a private in-memory database) counts.
struct ConnectionParameters {
    std::string host;
    std::string database;
    std::string user;
    std::string password;
    uint32_t port = 0;
    std::string socket;
    std::string options;

    // From a "mysql://" URI: user, password, host, port, the path without its
    // leading "/" as the database, and the query parameter "socket".
    // Throws SpecificException<105> naming what is missing or malformed (the
    // password never appears in the text).
    static ConnectionParameters FromUri(const DatabaseUri& uri);
    static ConnectionParameters FromUri(const std::string& text);
    // From a "sqlite://" URI: the file path, ":memory:" when empty.
    static ConnectionParameters FromSqliteUri(const DatabaseUri& uri);
};

using MySqlConnectionParameters = ConnectionParameters;

}  // namespace db
