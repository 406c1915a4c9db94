// The frame every CodeBase persistency class stands on.
#include <gtest/gtest.h>

#include <mutex>

#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/OptionalFieldWriters.h"
#include "model/RecordBasics.h"
#include "persistency/codebase/PersistencyFrame.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Every field in these tests is an Int32 field, so FI takes only a name.
FieldInfo FI(const char* name) { return FieldInfo(name, FieldInfo::Int32); }

class PersistencyFrameTest : public FolderFixture {
protected:
    // The old layout has only Id, and the current one adds Extra. The version step copies Id and
    // sets Extra to 5, and both it and the field change are keyed by the old layout's fingerprint,
    // so only a file in that layout is converted.
    PersistencyFrameTest() {
        m_old = MakeStructure({FI("Id")});
        m_current = MakeStructure({FI("Id"), FI("Extra")});
        m_history.AddVersion([](ICodeBaseTable& from, ICodeBaseTable& to) {
            to.CopyField(from, "Id");
            to.SetInt32("Extra", 5);
        },
                             ComputeTableFingerprint(*m_old));
        m_history.AddFieldChange(std::nullopt, FI("Extra"), ComputeTableFingerprint(*m_old), "");
    }
    // Writes one record with Id 1 in the old layout, so each Converted call starts from an
    // unconverted file.
    void WriteOld() {
        WithTable(m_folder.Path().string(), "t", m_old.get(), [](CodeBaseTable& table) {
            auto append = table.Append(TableEditOptions{});
            table.SetInt32("Id", 1);
            append->Commit();
        });
    }
    // Opens in the form and tells whether the file was converted.
    bool Converted(TableOpenForm form, const TableStructureHistory* given, const TableStructureHistory* own) {
        WriteOld();
        // The table is opened with the environment's mutex held. The inner scope destroys the
        // table before the environment.
        auto environment = CreatePersistencyEnvironment();
        {
            std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
            auto table = m_factory.CreateTable(*environment, "t");
            OpenTableInForm(*table, *m_current, form, given, own);
        }
        DestroyCodeBaseEnvironment(environment);
        // The file counts as converted when its header matches the current structure's
        // fingerprint.
        const bool converted = FileFingerprint(m_folder.Path().string(), "t") == ComputeTableFingerprint(*m_current);
        // The files are removed so that the next call's WriteOld creates a fresh old-layout file,
        // rather than opening this converted one.
        for (const char* file : {"t.d", "t.x", "t.e"}) std::filesystem::remove(m_folder.File(file));
        return converted;
    }

    std::unique_ptr<TableStructure> m_old;
    std::unique_ptr<TableStructure> m_current;
    TableStructureHistory m_history;
};

// Plain does not convert even with both histories. ConvertingOnRequest converts only when a
// history is given, and its own history alone is not enough. ConvertingAlways converts even when
// the given history is empty and only its own one holds the step.
TEST_F(PersistencyFrameTest, OpenFormsConvertOnlyWhenTheyShould) {
    TableStructureHistory empty;
    EXPECT_FALSE(Converted(TableOpenForm::Plain, &m_history, &m_history));
    EXPECT_FALSE(Converted(TableOpenForm::ConvertingOnRequest, nullptr, &m_history));
    EXPECT_TRUE(Converted(TableOpenForm::ConvertingOnRequest, &m_history, nullptr));
    EXPECT_TRUE(Converted(TableOpenForm::ConvertingAlways, &empty, &m_history));
}

TEST_F(PersistencyFrameTest, OptionalTextWritersWriteWhatIsPresentOrEverythingWhenAsked) {
    const auto structure = MakeStructure({FieldInfo("Text", FieldInfo::Character, 12), FieldInfo("Memo", FieldInfo::Memo)});
    WithTable(m_folder.Path().string(), "w", structure.get(), [](CodeBaseTable& table) {
        auto append = table.Append(TableEditOptions{});
        StartWithEmptyTexts(table, *table.ReadStructure());
        append->Commit();
        EXPECT_EQ(table.GetString(0), "");  // not ten blanks
        struct Case {
            OptionalValue<std::string> member;
            bool writeAll;
            std::string expected;
        };
        // The cases run in order on one record. A present value writes "set" to both fields. An
        // absent value leaves "set" when writeAll is false, and clears both fields to "" when
        // writeAll is true.
        const std::vector<Case> cases = {{std::string("set"), false, "set"},
                                         {OptionalValue<std::string>(), false, "set"},
                                         {OptionalValue<std::string>(), true, ""}};
        for (const Case& c : cases) {
            auto modify = table.Modify(TableEditOptions{});
            SetOptionalTextField(table, 0, c.member, c.writeAll);
            SetOptionalStringField(table, 1, c.member, c.writeAll);
            modify->Commit();
            EXPECT_EQ(table.GetString(0), c.expected);
            EXPECT_EQ(table.GetMemoValue(1), c.expected);
        }
        auto modify = table.Modify(TableEditOptions{});
        // SetOptionalStringField also takes an OptionalNonEmptyString and writes its text to the
        // memo field.
        SetOptionalStringField(table, 1, OptionalNonEmptyString("named"), false);
        modify->Commit();
        EXPECT_EQ(table.GetMemoValue(1), "named");
        // Writing an empty NameText with writeAll set must throw.
        EXPECT_THROW(WriteOptionalTextField(table, 0, NameText(), true), std::exception);
    });
}

TEST_F(PersistencyFrameTest, DuplicateKeysBecomeTheUniqueConstraintFailure) {
    const Failure failure = CatchFailure([] {
        // Code -340 comes out as 1801 with the message kept. Any other code, such as -20, passes
        // through unchanged.
        RunPersistencyOperation([]() -> int { throw CodeBaseException("duplicate key", -340); });
    });
    EXPECT_EQ(failure.code, 1801);
    EXPECT_EQ(failure.message, "duplicate key");
    EXPECT_EQ(CatchFailure([] { RunPersistencyOperation([] { throw CodeBaseException("other", -20); }); }).code, -20);
}

}  // namespace
