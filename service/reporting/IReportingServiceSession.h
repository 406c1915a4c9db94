/*
 * Declares the reporting service's queries about one customer account. Each call takes the account
 * name and its token. Enumerations hand the caller an owned forward iterator over model records,
 * and the summary calls return the service's text or a count.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/IForwardIterator.h"
#include "model/AccountAuditActionInfo.h"
#include "model/SessionRecords.h"

// The reporting service hands out the model's session records.
using AccountSessionInfo = SessionInfo;
using AccountSessionErrorInfo = SessionErrorInfo;
using AccountBackupFileInfo = BackupFileInfo;

// What the reporting service tells about one customer account. Every call
// names the account and its token; there is no log-in.
class IReportingServiceSession {
public:
    // sessionId picks one session of the account. The returned enumerator belongs to the caller.
    virtual std::unique_ptr<IForwardIterator<AccountBackupFileInfo>> EnumerateAccountBackupFiles(
        const std::string& account, const std::string& token, int32_t sessionId) = 0;
    // Files removed in that session, given in the same record type as the backup files.
    virtual std::unique_ptr<IForwardIterator<AccountBackupFileInfo>> EnumerateAccountRemovedBackupFiles(
        const std::string& account, const std::string& token, int32_t sessionId) = 0;
    virtual std::unique_ptr<IForwardIterator<AccountSessionErrorInfo>> EnumerateAccountSessionErrors(
        const std::string& account, const std::string& token, int32_t sessionId) = 0;
    // Uses the model's SessionErrorGroupInfo directly, since no Account alias exists for it.
    virtual std::unique_ptr<IForwardIterator<SessionErrorGroupInfo>> EnumerateSessionErrorsGroupDetails(
        const std::string& account, const std::string& token, int32_t sessionId) = 0;
    // Takes no session id; it lists the account's sessions, whose ids the per-session calls take.
    virtual std::unique_ptr<IForwardIterator<AccountSessionInfo>> EnumerateAccountSessions(
        const std::string& account, const std::string& token) = 0;
    virtual std::unique_ptr<IForwardIterator<AccountAuditActionInfo>> EnumerateAccountAudit(
        const std::string& account, const std::string& token) = 0;
    // The service's summaries; the SOAP session does not offer them.
    virtual std::string GetBackupFilesData(const std::string& account, const std::string& token,
                                           int32_t sessionId) = 0;
    virtual std::string GetRemovedBackupFilesData(const std::string& account, const std::string& token,
                                                  int32_t sessionId) = 0;
    virtual std::string GetSessionErrorsData(const std::string& account, const std::string& token,
                                             int32_t sessionId) = 0;
    // A 64-bit count, unlike the 32-bit session ids the other calls take.
    virtual int64_t GetSessionsCount(const std::string& account, const std::string& token) = 0;
    // Virtual, so an owner holding only this interface destroys the concrete session.
    virtual ~IReportingServiceSession() = default;
};
