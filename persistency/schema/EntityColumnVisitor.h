#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/logging/OptionalNonEmptyString.h"
#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"
#include "db/ResultSet.h"
#include "db/Statement.h"

// Walks the columns of one record kind and, chosen by the constructor,
// collects their names, binds the record's members as statement parameters
// or reads a result row into the record. One column function per record
// kind thus yields the column list, the binds and the reads in one order.
//
// Read and bind mode use the shared counter as column (from 0) or parameter
// (from 1) number and add 1 per column, so several visitors may continue one
// numbering (the rows of a bulk insert). Collect mode appends prefix + "." +
// name (the bare name for an empty prefix) and leaves numbers alone.
// Counters, lists, statements and result sets belong to the caller and must
// outlive the visitor.
class EntityColumnVisitor {
public:
    enum class Mode { Read, Bind, Collect };

    EntityColumnVisitor(uint32_t* counter, const db::ResultSet& row);
    EntityColumnVisitor(uint32_t* counter, db::Statement& statement);
    EntityColumnVisitor(std::string prefix, std::vector<std::string>& names);

    Mode GetMode() const { return m_mode; }

    void Visit(const char* column, int32_t& value);
    void Visit(const char* column, OptionalValue<int32_t>& value);
    // Flag words, zero-extended.
    void Visit(const char* column, OptionalValue<uint32_t>& value);
    void Visit(const char* column, int64_t& value);
    void Visit(const char* column, OptionalValue<int64_t>& value);
    // NULL reads as the empty text.
    void Visit(const char* column, std::string& value);
    void Visit(const char* column, OptionalValue<std::string>& value);
    void Visit(const char* column, OptionalNonEmptyString& value);
    void Visit(const char* column, OptionalValue<OptionalNonEmptyString>& value);
    void Visit(const char* column, OptionalValue<UnixTime>& value);
    // A required time: its seconds; NULL reads as the epoch.
    void Visit(const char* column, UnixTime& value);
    // A limit where -1 means "not set": -1 binds NULL and NULL reads as -1.
    void VisitLimit(const char* column, int32_t& value);

    // A column of a kind of its own: `read(column, row)` in read mode,
    // `bind(number, statement)` in bind mode, the name in collect mode.
    template <typename Read, typename Bind>
    void VisitWith(const char* column, Read&& read, Bind&& bind) {
        switch (m_mode) {
            case Mode::Read: read(TakeNumber(), *m_row); return;
            case Mode::Bind: bind(TakeNumber(), *m_statement); return;
            case Mode::Collect: Collect(column); return;
        }
    }

private:
    int32_t TakeNumber();
    void Collect(const char* column);

    Mode m_mode;
    uint32_t* m_counter = nullptr;
    std::string m_prefix;
    std::vector<std::string>* m_names = nullptr;
    db::Statement* m_statement = nullptr;
    const db::ResultSet* m_row = nullptr;
};
