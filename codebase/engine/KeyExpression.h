#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codebase/engine/Field.h"

namespace xbase {

// A compiled key or filter expression of a tag.
//
// The language, loosest binding first:
//   .OR.   .AND.   .NOT. (also "!")
//   comparisons  =  ==  <>  #  !=  <  <=  >  >=
//   "+" and "-"
//   field names, quoted texts ('x' or "x"), numbers (12, 0.5), .T., .F.,
//   parentheses and the functions STR(n[,len[,dec]]), SUBSTR(c,start,len),
//   UPPER(c), ASCEND(x), DESCEND(x), BITVAL(n,bit), RECNO(), DELETED().
//
// Types are checked when the text is parsed, so a wrong expression fails
// there, naming itself, instead of giving wrong keys or wrong members:
// "+" joins texts or adds numbers and refuses to mix them (ASCEND() or
// STR() turn a number into a text key); "-" subtracts numbers; comparisons
// take two numbers or two texts. Texts compare byte by byte, the shorter
// one blank-padded, so "=" and "==" mean the same. BITVAL(n,bit) is 1
// when bit (0 to 31) of the integer value of n is set, else 0.
// SUBSTR() always gives len bytes, blank-padded past the end of its text,
// so a key's length does not depend on the record.
//
// Key bytes: texts as they are; integers ('I' fields, RECNO(), BITVAL())
// as 4 bytes big-endian with the sign bit flipped; other numbers as 8-byte
// IEEE doubles made byte-comparable (sign bit set for positives, all bits
// flipped for negatives); DESCEND() flips every bit of its argument's key.
class KeyExpression {
public:
    KeyExpression();
    ~KeyExpression();
    KeyExpression(KeyExpression&&) noexcept;
    KeyExpression& operator=(KeyExpression&&) noexcept;

    // Throws BadExpression naming the expression and what is wrong.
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
