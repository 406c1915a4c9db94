// Feeds arbitrary text to the key and filter expression parser and
// evaluates what it accepts on records of arbitrary bytes: evaluation
// must not crash, and a key's length must not depend on the record, since
// a tag's key length is taken from a blank record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "codebase/engine/EngineError.h"
#include "codebase/engine/KeyExpression.h"

namespace {

const std::vector<xbase::Field> kFields = {
    {"ID", 'I', 4, 0, 1}, {"NAME", 'C', 12, 0, 5}, {"DAY", 'N', 5, 0, 17}, {"RATIO", 'B', 8, 0, 22},
};
constexpr size_t kRecordLength = 30;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first bytes fill a record, the rest is the expression.
    const size_t recordBytes = size < kRecordLength ? size : kRecordLength;
    std::vector<uint8_t> record(kRecordLength, ' ');
    std::vector<uint8_t> blank(kRecordLength, ' ');
    for (size_t i = 0; i < recordBytes; ++i) {
        record[i] = data[i];
    }
    const std::string text(reinterpret_cast<const char*>(data) + recordBytes, size - recordBytes);
    try {
        const xbase::KeyExpression expression = xbase::KeyExpression::Parse(text, kFields);
        if (expression.IsLogical()) {
            expression.EvaluateCondition(record.data(), 1);
            return 0;
        }
        std::string blankKey;
        std::string key;
        expression.EvaluateKey(blank.data(), 1, blankKey);
        expression.EvaluateKey(record.data(), 0xFFFFFFFFu, key);
        if (key.size() != blankKey.size()) {
            std::abort();
        }
    } catch (const xbase::EngineError&) {
        // refused with a clear error
    }
    return 0;
}
