#include "db/ConnectionFactory.h"

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "db/MySqlSession.h"
#include "db/SessionConnection.h"
#include "db/SqliteSession.h"

namespace db {

std::unique_ptr<Connection> SqliteConnectionFactory::CreateConnection(const ConnectionParameters& parameters) {
    return std::make_unique<SessionConnection>(std::make_shared<SqliteSession>(parameters.database));
}

std::unique_ptr<Connection> MySqlConnectionFactory::CreateConnection(const ConnectionParameters& parameters) {
    return std::make_unique<SessionConnection>(
        std::make_shared<MySqlSession>(parameters, m_foreignKeyChecks));
}

std::unique_ptr<Connection> OpenConnectionFromUri(const std::string& text, bool foreignKeyChecks) {
    const DatabaseUri uri = DatabaseUri::Parse(text);
    std::unique_ptr<Connection> connection;
    if (uri.scheme == "sqlite") {
        connection = SqliteConnectionFactory().CreateConnection(ConnectionParameters::FromSqliteUri(uri));
    } else if (uri.scheme == "mysql") {
        connection = MySqlConnectionFactory(foreignKeyChecks).CreateConnection(ConnectionParameters::FromUri(uri));
    } else {
        QUINDLE_ASSERT_TEXT("!\"Unknown SQL provider\"");
        throw Exception("Can't determine SQL server info from URI \"" + MaskUriPassword(text) + "\".", 101);
    }
    connection->Connect();
    return connection;
}

}  // namespace db
