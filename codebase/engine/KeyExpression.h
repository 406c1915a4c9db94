#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codebase/engine/Field.h"

namespace xbase {

// A compiled key or filter expression of a tag. The language covers what
// the table layer generates: field names, STR(f,len,dec), SUBSTR(f,start,len),
// UPPER(x), ASCEND(x), DESCEND(x), RECNO(), DELETED(), "+" concatenation,
// .NOT., .AND., .OR., parentheses, quoted texts and numbers.
//
// Key bytes: texts as they are; integers ('I' fields, RECNO()) as 4 bytes
// big-endian with the sign bit flipped; other numbers as 8-byte IEEE
// doubles made byte-comparable (sign bit set for positives, all bits
// flipped for negatives); DESCEND() flips every bit of its argument's key.
class KeyExpression {
public:
    KeyExpression();
    ~KeyExpression();
    KeyExpression(KeyExpression&&) noexcept;
    KeyExpression& operator=(KeyExpression&&) noexcept;

    // Throws BadExpression naming what is wrong.
    static KeyExpression Parse(const std::string& text, const std::vector<Field>& fields);

    const std::string& Text() const { return m_text; }
    bool IsLogical() const;
    // Character keys are padded and compressed with blanks, binary ones with zero bytes.
    bool IsCharacter() const;

    // Appends the key of the record to out (cleared first).
    void EvaluateKey(const uint8_t* record, uint32_t recno, std::string& out) const;
    bool EvaluateCondition(const uint8_t* record, uint32_t recno) const;

    struct Node;

private:
    std::string m_text;
    std::unique_ptr<Node> m_root;
};

}  // namespace xbase
