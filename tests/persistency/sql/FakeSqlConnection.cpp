/*
 * Implements scripted statements and result sets for FakeSqlConnection without any database.
 * Prepare renders each query description to the back-end text and records it. Statements write
 * each bound parameter as text into the connection's shared Bound list. Execute counts the call,
 * runs the OnExecute hook and returns a result built from the connection's Rows, AffectedRows and
 * LastInsertId at that moment.
 */
#include "FakeSqlConnection.h"

#include <utility>

#include "db/SqlRenderer.h"

namespace sqltest {
namespace {

// Each row is one integer returned by every typed getter whatever the column number; strings give
// its decimal text and blobs are always empty.
class FakeSqlResultSet : public db::ResultSet {
public:
    FakeSqlResultSet(std::vector<int64_t> rows, int64_t affected, int64_t lastId)
        : m_rows(std::move(rows)), m_affected(affected), m_lastId(lastId) {}

    // The position starts at -1, so with rows {4, 8} Next returns true, true, then false; reading
    // before the first Next or after the end makes at() throw std::out_of_range.
    bool Next() override { return ++m_position < static_cast<int64_t>(m_rows.size()); }
    OptionalValue<std::string> GetString(int32_t) const override { return std::to_string(Current()); }
    OptionalValue<db::Bytes> GetBlob(int32_t) const override { return {}; }
    OptionalValue<int64_t> GetTime(int32_t) const override { return Current(); }
    OptionalValue<int32_t> GetInt32(int32_t) const override { return static_cast<int32_t>(Current()); }
    OptionalValue<int64_t> GetInt64(int32_t) const override { return Current(); }
    OptionalValue<double> GetDouble(int32_t) const override { return static_cast<double>(Current()); }
    OptionalValue<bool> GetBool(int32_t) const override { return Current() != 0; }
    std::vector<db::ColumnValueType> GetColumnTypes() const override { return {db::ColumnValueType::BigInteger}; }
    int64_t GetLastInsertId() const override { return m_lastId; }
    int64_t GetAffectedRowCount() const override { return m_affected; }

private:
    int64_t Current() const { return m_rows.at(static_cast<size_t>(m_position)); }

    std::vector<int64_t> m_rows;
    int64_t m_position = -1;
    int64_t m_affected;
    int64_t m_lastId;
};

class FakeSqlStatement : public db::Statement {
public:
    FakeSqlStatement(FakeSqlConnection& connection, std::string text)
        : m_connection(connection), m_text(std::move(text)) {
        // Preparing clears Bound, so after a call it holds only the parameters of the latest
        // statement; all statements still append to this one list.
        m_connection.Bound.clear();
    }

    // Kind 1 appends a marker to the text; every other kind returns it unchanged.
    std::string GetText(int32_t kind) const override { return kind == 1 ? m_text + " [values]" : m_text; }
    bool IsQuery() const override { return false; }
    void SetString(int32_t number, const std::string& text) override { Note(number, "'" + text + "'"); }
    void SetTime(int32_t number, int64_t seconds) override { Note(number, std::to_string(seconds)); }
    void SetInt32(int32_t number, int32_t value) override { Note(number, std::to_string(value)); }
    void SetInt64(int32_t number, int64_t value) override { Note(number, std::to_string(value)); }
    void SetBool(int32_t number, bool value) override { Note(number, value ? "true" : "false"); }
    void SetBlob(int32_t number, const db::Bytes&) override { Note(number, "blob"); }
    void SetDouble(int32_t number, double value) override { Note(number, std::to_string(value)); }
    void SetNull(int32_t number) override { Note(number, "NULL"); }
    void ClearParameters() override { m_connection.Bound.clear(); }

    std::unique_ptr<db::ResultSet> Execute() override {
        // The count is taken before the hook runs, so the first execution passes 0 and one whose
        // hook throws is still counted.
        const int32_t index = m_connection.Executions++;
        if (m_connection.OnExecute) m_connection.OnExecute(index);
        return std::make_unique<FakeSqlResultSet>(m_connection.Rows, m_connection.AffectedRows,
                                                  m_connection.LastInsertId);
    }

private:
    void Note(int32_t number, std::string value) { m_connection.Bound.emplace_back(number, std::move(value)); }

    FakeSqlConnection& m_connection;
    std::string m_text;
};

}  // namespace

// The statement gets its own copy of the rendered text, while Prepared keeps every text in order,
// newest last.
std::unique_ptr<db::Statement> FakeSqlConnection::Prepare(const db::QueryDescription& description) {
    Prepared.push_back(db::RenderSql(description, GetBackend()));
    return std::make_unique<FakeSqlStatement>(*this, Prepared.back());
}

}  // namespace sqltest
