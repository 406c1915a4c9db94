#include "db/ParameterSet.h"

#include <sstream>

#include "db/DbExceptions.h"

namespace db {

ParameterSet::ParameterSet(std::shared_ptr<const StatementText> text)
    : m_text(std::move(text)), m_values(static_cast<size_t>(m_text->maxNumber) + 1) {}

BoundValue& ParameterSet::At(int32_t number) {
    if (!m_text->Holds(number)) {
        throw DbException("Invalid placeholder index", m_text->text);
    }
    return m_values[static_cast<size_t>(number)];
}

void ParameterSet::Clear() {
    for (BoundValue& value : m_values) {
        value.kind = BoundValue::Null;
        value.bytes.clear();
    }
}

std::string ParameterSet::MaskedText() const {
    const std::string& positional = m_text->positionalText;
    std::string out;
    size_t copied = 0;
    for (size_t i = 0; i < m_text->offsets.size(); ++i) {
        out.append(positional, copied, m_text->offsets[i] - copied);
        copied = m_text->offsets[i] + 1;
        const BoundValue& value = Get(m_text->positions[i]);
        switch (value.kind) {
            case BoundValue::Null: out += "NULL"; break;
            case BoundValue::Integer: out += std::to_string(value.integer); break;
            case BoundValue::Double: {
                std::ostringstream stream;
                stream << value.real;
                out += stream.str();
                break;
            }
            case BoundValue::Text:
            case BoundValue::Blob: out += "'***'"; break;
        }
    }
    out.append(positional, copied, std::string::npos);
    return out;
}

}  // namespace db
