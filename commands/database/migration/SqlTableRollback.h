#pragma once

#include <string>

class AccountPersistencySql;
class AccountNodePersistencySql;
class IStorageNodePersistency;
class ReservedStoragePersistencySql;
class UserPersistencySql;

// One table brought back from SQL into the CodeBase folder: its rows are
// appended to the table's own. The result is built as a new table in a
// scratch folder (the old rows, then the SQL rows) and replaces the old
// table only when it is complete (a journaled swap): a rollback that fails
// or is killed half way leaves the old table as it was.
void RollbackAccounts(AccountPersistencySql& source, const std::string& codebaseFolder);
void RollbackAccountNodes(AccountNodePersistencySql& source, ReservedStoragePersistencySql& reservedStorage,
                          const std::string& codebaseFolder);
// `source` decodes the node passwords (the encoding decorator of the SQL
// set); the CodeBase table keeps them as it always did.
void RollbackStorageNodes(IStorageNodePersistency& source, const std::string& codebaseFolder);
// Removed users come back marked deleted; passwords are deciphered with the
// key text they were stored under, since the CodeBase table keeps them in
// clear.
void RollbackUsers(UserPersistencySql& source, const std::string& userPasswordKey, const std::string& codebaseFolder);
