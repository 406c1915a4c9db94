#pragma once

#include <memory>
#include <string>

#include "codebase/ICodeBaseTable.h"
#include "codebase/TableStructure.h"
#include "codebase/TableStructureHistory.h"
#include "model/UserInfo.h"

// The table "user": its current structure, the six older structures it
// converts from, and the record reader and writer. The table keeps
// passwords in clear (the stored format of older versions) beside their
// salted digest: never put a record's Password in a log line or message.

extern const char kUserTableName[];

const TableStructure& UserTableStructure();
const TableStructureHistory& UserTableHistory();

// HAVAL (3 passes, 128 bits) of the lower-cased text, as 16 raw bytes; the
// empty text gives the empty hash.
std::string ComputeEmailAddressHash(const std::string& emailAddress);

// Every member but the password (and the contact person, which the table
// does not keep), each marked present. An empty stored name fails.
void ReadUserRecord(const ICodeBaseTable& table, UserInfo& user);
// With the password in clear.
void ReadUserRecordWithPassword(const ICodeBaseTable& table, UserInfo& user);
// With the password member holding the salted digest.
void ReadUserRecordWithPasswordHash(const ICodeBaseTable& table, UserInfo& user);

// Writes the present members (with writeAll, absent ones as 0 or empty; a
// new record must carry a name and a password). Never writes Id. The
// e-mail hash and the password digest follow their members.
void WriteUserRecord(ICodeBaseTable& table, const UserInfo& user, bool writeAll);
