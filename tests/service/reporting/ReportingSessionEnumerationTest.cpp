/*
 * Checks that the reporting session turns each enumeration reply from the fake service into model
 * records. Every read goes through ReportingReadAll, which drains an enumerator into a vector in
 * reply order. The tests compare whole records and probe edge values: unknown names, negative
 * times, sizes above 32 bits and wide flag bits. They then check the sent requests through
 * Requests(). That call stops the fake, so it comes after every call in a test. The last test
 * reads enumerators after their session is destroyed.
 */
#include <algorithm>

#include "tests/service/reporting/ReportingSessionTestSupport.h"

namespace {

using ReportingSessionEnumerationTest = ReportingSessionFixture;

TEST_F(ReportingSessionEnumerationTest, SessionsBecomeModelRecords) {
    auto session = NewSession();
    // ReportingReadAll calls Next until it returns false, so a missing or extra record shows as a
    // wrong size before any field is compared.
    const std::vector<AccountSessionInfo> sessions =
        ReportingReadAll(*session->EnumerateAccountSessions("backup-01", m_token));
    ASSERT_EQ(sessions.size(), 2u);
    AccountSessionInfo first;
    first.Id = 7;
    first.PluginId = DataSource::FileSystem;
    first.Type = SessionType::Backup;
    first.Status = SessionState::Completed;
    first.StartTime = 1700000000;
    first.EndTime = 1700000100;
    first.SelectedSize = 6000000000LL;
    first.SelectedCount = 3;
    first.ChangedSize = 5000004096LL;
    first.ChangedCount = 2;
    first.ProcessedSize = 5000004096LL;
    first.ProcessedCount = 2;
    first.SentSize = 2500002048LL;
    first.ErrorsCount = 1;
    first.LicenceItemsCount = 1;
    first.RemovedFilesCount = 1;
    first.Flags = 511;  // 1023 on the wire: the bits above the ninth are dropped
    // Comparing the whole record means every field the conversion does not fill must still equal
    // the default in first.
    EXPECT_EQ(sessions[0], first);
    // Names nobody knows give the Undefined values; times keep their sign.
    EXPECT_EQ(sessions[1].Id, OptionalValue<int32_t>(8));
    EXPECT_EQ(sessions[1].PluginId, DataSource::Undefined);
    EXPECT_EQ(sessions[1].Type, SessionType::Undefined);
    EXPECT_EQ(sessions[1].Status, SessionState::Undefined);
    // -100 and -1 come back negative, so times are read as signed values rather than as large
    // unsigned ones.
    EXPECT_EQ(sessions[1].StartTime, -100);
    EXPECT_EQ(sessions[1].EndTime, -1);
    // 5 fits in the nine kept bits, so it arrives unchanged, unlike 1023 above.
    EXPECT_EQ(sessions[1].Flags, 5u);
}

TEST_F(ReportingSessionEnumerationTest, FilesErrorsAndAuditBecomeModelRecords) {
    auto session = NewSession();
    const std::vector<AccountBackupFileInfo> files =
        ReportingReadAll(*session->EnumerateAccountBackupFiles("backup-01", m_token, 7));
    ASSERT_EQ(files.size(), 2u);
    // The braces fill the record's fields in their declaration order, so this literal follows that
    // order.
    EXPECT_EQ(files[0], (AccountBackupFileInfo{"/home/a/report.txt", 4096, 2048, 1699996400, 1700000000,
                                               1700000060}));
    // 5000000000 is above what 32 bits hold, so the size has to survive as a 64-bit value.
    EXPECT_EQ(files[1].Size, 5000000000LL);
    EXPECT_EQ(files[1].BackupStartTime, -1);
    EXPECT_EQ(files[1].ModificationTime, -3601);

    const std::vector<AccountBackupFileInfo> removed =
        ReportingReadAll(*session->EnumerateAccountRemovedBackupFiles("backup-01", m_token, 7));
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].Path, "/home/a/old.log");

    const std::vector<AccountSessionErrorInfo> errors =
        ReportingReadAll(*session->EnumerateAccountSessionErrors("backup-01", m_token, 7));
    AccountSessionErrorInfo error;
    error.Time = -1;  // not 4294967295
    error.Code = 32;
    error.Message = "The file is locked.";
    error.File = "/home/a/locked.db";
    // Comparing with a one-element vector also proves that session 7 has exactly one error.
    EXPECT_EQ(errors, std::vector<AccountSessionErrorInfo>{error});

    const std::vector<AccountAuditActionInfo> audit =
        ReportingReadAll(*session->EnumerateAccountAudit("backup-01", m_token));
    EXPECT_EQ(audit, (std::vector<AccountAuditActionInfo>{
                         {41, 1700000200, "admin", "ChangePassword", "Password changed by the partner."},
                         {42, 1700000300, "", "SendAccountCommand", "force commit backup register"}}));

    // Sessions without records answer empty lists.
    EXPECT_TRUE(ReportingReadAll(*session->EnumerateAccountBackupFiles("backup-01", m_token, 9)).empty());
    EXPECT_TRUE(ReportingReadAll(*session->EnumerateAccountSessionErrors("backup-01", m_token, 9)).empty());

    // Six requests means one for each enumerate call above; a retried or repeated call would raise
    // the count.
    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(requests.size(), 6u);
    // sentOnce holds only when exactly one logged request contains the text, so a text sent twice
    // fails as well as one never sent.
    const auto sentOnce = [&requests](const std::string& text) {
        return std::count_if(requests.begin(), requests.end(),
                             [&text](const std::string& r) { return r.find(text) != std::string::npos; }) == 1;
    };
    // The one payload member that starts with a capital letter.
    EXPECT_TRUE(sentOnce("<repsvc:EnumerateAccountRemovedBackupFiles><EnumerateAccountRemovedBackupFilesRequest>"));
    // The account, token and sessionId elements must appear in this order, with no prefix on the
    // inner elements.
    EXPECT_TRUE(sentOnce("<enumerateAccountBackupFilesRequest><account>backup-01</account><token>" + m_token +
                         "</token><sessionId>7</sessionId>"));
}

// Enumerators own their records and the memory of the reply: they may be
// read after the session is gone, or dropped half-read.
TEST_F(ReportingSessionEnumerationTest, EnumeratorsOutliveTheSession) {
    auto session = NewSession();
    auto sessions = session->EnumerateAccountSessions("backup-01", m_token);
    auto audit = session->EnumerateAccountAudit("backup-01", m_token);
    // Both enumerators still hold unread replies when their session is destroyed here.
    session.reset();
    AccountAuditActionInfo action;
    ASSERT_TRUE(audit->Next(action));
    EXPECT_EQ(action.ActionId, 41);
    // This drops audit with one of its two records unread, so a half-read enumerator must release
    // its reply on its own.
    audit.reset();
    EXPECT_EQ(ReportingReadAll(*sessions).size(), 2u);
    AccountSessionInfo untouched;
    untouched.ErrorsCount = 99;
    // After the last record, Next returns false and leaves the given record as it was; 99 marks
    // that nothing was written into it.
    EXPECT_FALSE(sessions->Next(untouched));
    EXPECT_EQ(untouched.ErrorsCount, 99) << "left as it was at the end";
}

}  // namespace
