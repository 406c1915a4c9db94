/*
 * Checks how database URIs become connection parameters and how they are shown to people. MySQL
 * URIs are split into user, password, host, port, database and socket, with each part
 * percent-decoded. Malformed MySQL URIs must fail with code 105 without the password in the
 * message. SQLite URIs keep everything after the scheme as the file path, and shown URIs have
 * their passwords masked. Each table-driven loop runs its cases under SCOPED_TRACE, so a failure
 * names the URI that caused it.
 */
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"

using namespace db;

TEST(ConnectionParametersTest, MySqlUris) {
    // One expected split of a URI. An empty string or port 0 stands for a part the URI left out,
    // as in the second case, which has neither credentials nor port.
    struct Case {
        const char* uri;
        const char* user;
        const char* password;
        const char* host;
        uint32_t port;
        const char* database;
        const char* socket;
    };
    const Case cases[] = {
        {"mysql://u:p@db.example:3307/mgmt", "u", "p", "db.example", 3307, "mgmt", ""},
        {"mysql://db.example/mgmt", "", "", "db.example", 0, "mgmt", ""},
        {"mysql://u@127.0.0.1/mgmt", "u", "", "127.0.0.1", 0, "mgmt", ""},
        {"mysql://u:p%40ss%3Aw@h/d", "u", "p@ss:w", "h", 0, "d", ""},
        {"mysql://u:p@localhost/d?socket=/run/mysqld/mysqld.sock", "u", "p", "localhost", 0, "d",
         "/run/mysqld/mysqld.sock"},
        // The user information ends at the last '@': a raw '@' may stand in the password.
        {"mysql://u:se@cret@h/d", "u", "se@cret", "h", 0, "d", ""},
        // The host is decoded also when a port follows it.
        {"mysql://u:p@db%2Dx:3307/d", "u", "p", "db-x", 3307, "d", ""},
        {"mysql://h/d?&x&socket=%2Frun%2Fs.sock", "", "", "h", 0, "d", "/run/s.sock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        // Percent-decoding happens only after the URI is split, so an encoded '@' or ':' (%40,
        // %3A) in the password ends up in the password rather than splitting it.
        const MySqlConnectionParameters parameters = MySqlConnectionParameters::FromUri(std::string(c.uri));
        EXPECT_EQ(parameters.user, c.user);
        EXPECT_EQ(parameters.password, c.password);
        EXPECT_EQ(parameters.host, c.host);
        EXPECT_EQ(parameters.port, c.port);
        EXPECT_EQ(parameters.database, c.database);
        EXPECT_EQ(parameters.socket, c.socket);
    }
}

// Every URI here holds the password "topsecret". Each has a different problem: port 99999 out of
// range, a port that is not a number, no database, no host, or an encoded NUL in the database,
// user, password, host or socket. Whatever the problem, the exception must carry code 105 and its
// message must not contain the password.
TEST(ConnectionParametersTest, BadMySqlUrisNameTheProblemWithoutThePassword) {
    // A NUL byte would cut the text where the client library reads it.
    const char* bad[] = {"mysql://u:topsecret@h:99999/d",
                         "mysql://u:topsecret@h:x/d",
                         "mysql://u:topsecret@h",
                         "mysql://u:topsecret@/d",
                         "mysql://u:topsecret@h/d%00x",
                         "mysql://u%00:topsecret@h/d",
                         "mysql://u:top%00secret@h/d",
                         "mysql://u:topsecret@h%00/d",
                         "mysql://u:topsecret@h/d?socket=/s%00"};
    for (const char* uri : bad) {
        SCOPED_TRACE(uri);
        try {
            MySqlConnectionParameters::FromUri(std::string(uri));
            // Reached only when FromUri returns normally. An exception of a type other than
            // Exception escapes the catch and fails the test as well.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Code(), 105);
            EXPECT_EQ(std::string(e.what()).find("topsecret"), std::string::npos) << e.what();
        }
    }
}

TEST(ConnectionParametersTest, SqliteUris) {
    const std::pair<const char*, const char*> cases[] = {
        {"sqlite://", ":memory:"},
        {"sqlite:///var/lib/q/audit.db", "/var/lib/q/audit.db"},
        {"sqlite:///C:/path/file.db", "/C:/path/file.db"},
        {"sqlite://data/file.db", "data/file.db"},
        {"sqlite:///tmp/with%20blank.db", "/tmp/with blank.db"},
        // Everything after the scheme is the path, however it would read as
        // the authority of another URI.
        {"sqlite://rel/audit.db", "rel/audit.db"},
        {"sqlite://./x.db", "./x.db"},
        {"sqlite://x.db", "x.db"},
        {"sqlite://host:5/x.db", "host:5/x.db"},
        {"sqlite://u:p@rel/x.db", "u:p@rel/x.db"},
        {"sqlite://rel/x.db?mode=ro", "rel/x.db?mode=ro"},
    };
    for (const auto& [uri, path] : cases) {
        // Unlike the MySQL cases, the SQLite URI goes through DatabaseUri::Parse first.
        // FromSqliteUri then puts the path into the database field.
        EXPECT_EQ(ConnectionParameters::FromSqliteUri(DatabaseUri::Parse(uri)).database, path) << uri;
    }
}

TEST(ConnectionParametersTest, MaskedPasswords) {
    // Only the text between the user's ':' and the last '@' becomes "***". A URI without a
    // password, and a SQLite path that happens to hold '@' and ':', come back unchanged.
    EXPECT_EQ(MaskUriPassword("mysql://u:secret@h:1/d"), "mysql://u:***@h:1/d");
    EXPECT_EQ(MaskUriPassword("mysql://u@h/d"), "mysql://u@h/d");
    EXPECT_EQ(MaskUriPassword("sqlite:///a/b@c:d"), "sqlite:///a/b@c:d");
    EXPECT_EQ(MaskUriPassword("mysql://u:se@cret@h/d"), "mysql://u:***@h/d");
}

// An unsupported scheme fails with code 101. The whole message is checked, and the URI quoted in
// it already has its password masked.
TEST(ConnectionParametersTest, UnknownSchemeIsRefusedWithMaskedUri) {
    try {
        OpenConnectionFromUri("postgres://u:secret@h/d");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), 101);
        EXPECT_STREQ(e.what(), "Can't determine SQL server info from URI \"postgres://u:***@h/d\".");
    }
}
