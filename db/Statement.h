#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/ResultSet.h"
#include "db/Values.h"

namespace db {

// A prepared statement. Parameters are numbered: a number bound once binds
// every occurrence of "?<number>" in the text; a number the text does not
// hold throws db::DbException "Invalid placeholder index". Releasing a
// statement clears its parameters and returns it to its connection's cache.
// One statement is used by one thread at a time.
class Statement {
public:
    virtual ~Statement() = default;

    // kind 0: the text as prepared; kind 1: with the bound values filled in,
    // texts and blobs shown as '***' so that no secret reaches a message.
    virtual std::string GetText(int32_t kind = 0) const = 0;
    // True for a statement that returns rows.
    virtual bool IsQuery() const = 0;
    virtual void SetString(int32_t number, const std::string& text) = 0;
    // Seconds since 1970, kept as 64 bits on both back-ends.
    virtual void SetTime(int32_t number, int64_t seconds) = 0;
    virtual void SetInt32(int32_t number, int32_t value) = 0;
    virtual void SetInt64(int32_t number, int64_t value) = 0;
    virtual void SetBool(int32_t number, bool value) = 0;
    virtual void SetBlob(int32_t number, const Bytes& bytes) = 0;
    virtual void SetDouble(int32_t number, double value) = 0;
    virtual void SetNull(int32_t number) = 0;
    virtual std::unique_ptr<ResultSet> Execute() = 0;
    // Every parameter back to NULL.
    virtual void ClearParameters() = 0;

    void BindString(int32_t number, const std::string& text) { SetString(number, text); }
    void BindTime(int32_t number, int64_t seconds) { SetTime(number, seconds); }
    void BindInt32(int32_t number, int32_t value) { SetInt32(number, value); }
    void BindInt64(int32_t number, int64_t value) { SetInt64(number, value); }
    void BindBool(int32_t number, bool value) { SetBool(number, value); }
    void BindNull(int32_t number) { SetNull(number); }
};

}  // namespace db
