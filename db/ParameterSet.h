#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/StatementText.h"
#include "db/Values.h"

namespace db {

struct BoundValue {
    enum Kind { Null, Integer, Double, Text, Blob };
    Kind kind = Null;
    int64_t integer = 0;
    double real = 0;
    std::string bytes;  // text or blob bytes
};

// The values bound to a statement, by parameter number.
class ParameterSet {
public:
    explicit ParameterSet(std::shared_ptr<const StatementText> text);

    // Throws db::DbException "Invalid placeholder index" for a number the
    // text does not hold.
    BoundValue& At(int32_t number);
    const BoundValue& Get(int32_t number) const { return m_values[static_cast<size_t>(number)]; }
    void Clear();

    const StatementText& Text() const { return *m_text; }
    // The text with each placeholder replaced by its value; texts and blobs
    // are masked.
    std::string MaskedText() const;

private:
    std::shared_ptr<const StatementText> m_text;
    std::vector<BoundValue> m_values;
};

}  // namespace db
