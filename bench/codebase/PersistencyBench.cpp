// The persistency's full enumerations (what the migration to SQL runs)
// beside the table layer's raw cursor walk over the same file, and the
// six-step conversion of an oldest "user" table beside six plain copies of
// it through the layer. Run: bench_codebase_persistency from a build
// (QUINDLE_BENCH=ON, release); the 1,000,000-record tables take a while to
// make, once per run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "base/Fraction.h"
#include "bench/ScratchFolder.h"
#include "codebase/CodeBaseEnvironment.h"
#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableCursor.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/codebase/PartnerTables.h"
#include "persistency/codebase/UserPersistencyCodeBase.h"
#include "persistency/codebase/UserTable.h"

namespace {

// Every folder helper below builds under this one scratch folder, made on the first call and kept
// for the whole process.
const std::filesystem::path& BenchFolder() {
    static const ScratchFolder folder("persistency-bench");
    return folder.Path();
}

// The folder name is kind followed by the count, so "users" and 100000 give "users100000";
// create_directories does not fail on an existing folder, so a repeated call returns the same
// path.
std::string SizedFolder(const std::string& kind, int64_t count) {
    const std::filesystem::path folder = BenchFolder() / (kind + std::to_string(count));
    std::filesystem::create_directories(folder);
    return folder.string();
}

// Two sizes with one iteration each, reported in milliseconds, because one walk over a million
// records is already long.
void Sizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
}

// kIsIterationInvariantRate multiplies count by the iterations and divides by the time, so the
// counter reads as records per second.
void ReportRecords(benchmark::State& state, int64_t count) {
    state.counters["records"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

// The rollback's way in: users under their own ids, one flush at the end.
const std::string& UserFolder(int64_t count) {
    // operator[] inserts an empty string the first time a count is asked for, so an empty entry
    // means that size is not built yet; the returned reference stays valid because std::map never
    // moves its nodes.
    static std::map<int64_t, std::string> made;
    auto& folder = made[count];
    if (folder.empty()) {
        folder = SizedFolder("users", count);
        CodeBaseTableFactory factory(folder);
        UserPersistencyCodeBase users(factory);
        for (int64_t i = 0; i < count; ++i) {
            UserInfo user;
            user.Id = static_cast<int32_t>(i + 1);
            // Partner ids cycle through 0 to 999.
            user.PartnerId = static_cast<int32_t>(i % 1000);
            user.Name = NameText(OptionalNonEmptyString("user " + std::to_string(i)));
            user.Password = NameText(OptionalNonEmptyString("pw"));
            user.EmailAddress = "u" + std::to_string(i) + "@example.com";
            // The second argument is true for i = 0, 50, 100, and so on, which is one user in
            // fifty.
            users.StoreWithId(user, i % 50 == 0);
        }
        // One flush after all the stores, not one per user.
        users.Flush();
    }
    return folder;
}

// The partner table laid out directly: one version a partner, no memo.
const std::string& PartnerFolder(int64_t count) {
    static std::map<int64_t, std::string> made;
    auto& folder = made[count];
    if (folder.empty()) {
        folder = SizedFolder("partners", count);
        // Each build gets its own environment, destroyed only after the inner block has released
        // the lock and the table.
        auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
        {
            std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
            CodeBaseTableFactory factory(folder);
            auto table = factory.CreateTable(*environment, kPartnerTableName);
            table->OpenTable(PartnerTableStructure(), CodeBaseOpenMode::ReadWrite);
            for (int64_t i = 0; i < count; ++i) {
                auto append = table->Append(TableEditOptions{});
                // All five text fields are set to empty first; Name and Uid are then overwritten
                // below.
                for (int position : {PartnerField::Name, PartnerField::PACountry, PartnerField::AdvCode,
                                     PartnerField::LocCode, PartnerField::Uid}) {
                    table->SetString(position, "");
                }
                // Id and PartnerId are both i + 1 and Actual is 1, so each partner has exactly one
                // record.
                table->SetInt32(PartnerField::Id, static_cast<int32_t>(i + 1));
                table->SetInt32(PartnerField::Actual, 1);
                table->SetInt32(PartnerField::PartnerId, static_cast<int32_t>(i + 1));
                table->SetString(PartnerField::Name, "partner " + std::to_string(i));
                table->SetString(PartnerField::Uid, std::to_string(i));
                append->Commit();
            }
            table->Flush();
        }
        // This comes after the block closes, so the lock_guard and the table's shared_ptr are gone
        // before the environment is.
        DestroyCodeBaseEnvironment(environment);
    }
    return folder;
}

// The floor: the layer's cursor over the same file, reading two fields.
void RawWalk(benchmark::State& state, const std::string& folder, const char* tableName, const std::string& tag,
             uint32_t flags, const TableStructure& structure, int textPosition) {
    auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
    {
        std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
        CodeBaseTableFactory factory(folder);
        std::shared_ptr<CodeBaseTable> table = factory.CreateTable(*environment, tableName);
        table->OpenTable(structure, CodeBaseOpenMode::ReadWrite);
        // The table stays open for every iteration, and each iteration builds a fresh cursor, so
        // only the walk is timed.
        for (auto _ : state) {
            CodeBaseTableCursor cursor(table, tag, "", flags);
            int64_t visited = 0;
            while (cursor.Next()) {
                // DoNotOptimize keeps the reads from being dropped as unused.
                benchmark::DoNotOptimize(table->GetInt32(0));
                benchmark::DoNotOptimize(table->GetString(textPosition));
                ++visited;
            }
            ReportRecords(state, visited);
        }
    }
    DestroyCodeBaseEnvironment(environment);
}

// Runs the persistency's own enumeration, which also hands back a deleted flag for each record,
// against the raw walk below.
void BM_UserEnumerateAllRecords(benchmark::State& state) {
    CodeBaseTableFactory factory(UserFolder(state.range(0)));
    UserPersistencyCodeBase users(factory);
    users.Open(nullptr);
    for (auto _ : state) {
        auto records = users.EnumerateAllRecords();
        UserInfo user;
        bool deleted = false;
        int64_t visited = 0;
        while (records->Next(user, deleted)) ++visited;
        ReportRecords(state, visited);
    }
}
BENCHMARK(BM_UserEnumerateAllRecords)->Apply(Sizes);

void BM_UserRawRecordWalk(benchmark::State& state) {
    // An empty tag with RecordOrder walks the file as stored, reading field 2 as the text field.
    RawWalk(state, UserFolder(state.range(0)), "user", "",
            CodeBaseTableCursor::Forward | CodeBaseTableCursor::RecordOrder, UserTableStructure(), 2);
}
BENCHMARK(BM_UserRawRecordWalk)->Apply(Sizes);

void BM_PartnerEnumerateRecords(benchmark::State& state) {
    CodeBaseTableFactory factory(PartnerFolder(state.range(0)));
    PartnerPersistencyCodeBase partners(factory);
    partners.Open(nullptr);
    for (auto _ : state) {
        auto records = partners.EnumeratePartnerRecords();
        PartnerRecordCodeBase row;
        int64_t visited = 0;
        while (records->Next(row)) ++visited;
        ReportRecords(state, visited);
    }
}
BENCHMARK(BM_PartnerEnumerateRecords)->Apply(Sizes);

// Walks Id_tag forward and reads the partner's Name as the text field.
void BM_PartnerRawTagWalk(benchmark::State& state) {
    RawWalk(state, PartnerFolder(state.range(0)), kPartnerTableName, "Id_tag", CodeBaseTableCursor::Forward,
            PartnerTableStructure(), PartnerField::Name);
}
BENCHMARK(BM_PartnerRawTagWalk)->Apply(Sizes);

// --- The six-step conversion ----------------------------------------------

std::unique_ptr<TableStructure> OldestUserStructure() {
    // This is the oldest user layout: two ints, two 52-character texts and two more ints; RoleId,
    // ContPersId and PartnerId are never set by the builder below.
    auto structure = std::make_unique<TableStructure>();
    structure->AddField(FieldInfo("Id", FieldInfo::Int32));
    structure->AddField(FieldInfo("PartnerId", FieldInfo::Int32));
    structure->AddField(FieldInfo("Name", FieldInfo::Character, 52));
    structure->AddField(FieldInfo("Password", FieldInfo::Character, 52));
    structure->AddField(FieldInfo("RoleId", FieldInfo::Int32));
    structure->AddField(FieldInfo("ContPersId", FieldInfo::Int32));
    return structure;
}

// A fresh copy of an oldest-structure table per run.
std::string OldestUserFolder(int64_t count, int run) {
    // The source table is built once per count; every call then copies its files into a folder
    // named by run and count, for example run 3 and count 100000 give "run3-100000".
    static std::map<int64_t, std::string> made;
    auto& source = made[count];
    if (source.empty()) {
        source = SizedFolder("oldest", count);
        auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
        {
            std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
            CodeBaseTableFactory factory(source);
            auto table = factory.CreateTable(*environment, "user");
            table->OpenTable(*OldestUserStructure(), CodeBaseOpenMode::ReadWrite);
            for (int64_t i = 0; i < count; ++i) {
                auto append = table->Append(TableEditOptions{});
                table->SetInt32(0, static_cast<int32_t>(i + 1));
                table->SetString(2, "user " + std::to_string(i));
                table->SetString(3, "pw");
                append->Commit();
            }
            table->Flush();
        }
        DestroyCodeBaseEnvironment(environment);
    }
    const std::string target = SizedFolder("run" + std::to_string(run) + "-", count);
    // Every file in the source is copied, overwriting any file left from an earlier run with the
    // same number.
    for (const auto& file : std::filesystem::directory_iterator(source)) {
        std::filesystem::copy_file(file.path(), target + "/" + file.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    return target;
}

// Only Open is timed: the copy is made with timing paused, and Open is the work measured on an
// oldest-structure file.
void BM_UserSixStepConversion(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // run goes up by one each iteration, so every iteration opens its own untouched copy.
        const std::string folder = OldestUserFolder(state.range(0), run++);
        state.ResumeTiming();
        CodeBaseTableFactory factory(folder);
        UserPersistencyCodeBase users(factory);
        // The persistency object is destroyed at the end of each iteration, so its teardown falls
        // inside the timed part.
        users.Open(nullptr);
    }
    ReportRecords(state, state.range(0));
}
BENCHMARK(BM_UserSixStepConversion)->Apply(Sizes);

// Six copies of the same table through the layer, each record copied field
// by field: the work of six conversion steps without their converters.
void BM_SixPlainCopies(benchmark::State& state) {
    // Starting at 100 keeps these folder names apart from the ones BM_UserSixStepConversion makes
    // for the same count.
    int run = 100;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = OldestUserFolder(state.range(0), run++);
        state.ResumeTiming();
        auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
        {
            std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
            CodeBaseTableFactory factory(folder);
            const auto structure = OldestUserStructure();
            std::string from = "user";
            // Copies chain from user to copy0, then copy0 to copy1, and so on up to copy5, so each
            // step reads the previous step's output.
            for (int copy = 0; copy < 6; ++copy) {
                auto source = factory.CreateTable(*environment, from);
                // The source opens with the structure already in its file; the target is created
                // with the oldest structure, so both tables share the same field names.
                source->OpenTable(CodeBaseOpenMode::ReadWrite);
                const std::string to = "copy" + std::to_string(copy);
                auto target = factory.CreateTable(*environment, to);
                target->OpenTable(*structure, CodeBaseOpenMode::ReadWrite);
                // The walk runs from Top until Skip(1) returns false.
                for (bool more = source->Top(); more; more = source->Skip(1)) {
                    auto append = target->Append(TableEditOptions{});
                    // Each field is copied by name, which depends on the source having every field
                    // of the oldest structure.
                    for (const FieldInfo& field : structure->GetFields()) target->CopyField(*source, field.Name);
                    append->Commit();
                }
                // Each target is flushed before the next pass opens it as the source.
                target->Flush();
                from = to;
            }
        }
        DestroyCodeBaseEnvironment(environment);
    }
    // The reported count is the table size, not six times it, so the rate can be set directly
    // against the conversion's.
    ReportRecords(state, state.range(0));
}
BENCHMARK(BM_SixPlainCopies)->Apply(Sizes);

}  // namespace

// BENCHMARK_MAIN supplies main, which parses the benchmark flags and runs every registered
// benchmark.
BENCHMARK_MAIN();
