#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/util/IForwardIterator.h"
#include "service/soap/SoapClientContext.h"

// The records of one response, converted as they are asked for. Owns the
// response and the context that holds its memory, so it may outlive the
// session that made the call.
template <typename Record, typename Response, typename Item>
class SoapResultIterator : public IForwardIterator<Record> {
public:
    using Items = std::function<const std::vector<Item>&(const Response&)>;
    using Convert = std::function<Record(const Item&)>;

    SoapResultIterator(std::unique_ptr<SoapClientContext> context, std::unique_ptr<Response> response, Items items,
                       Convert convert)
        : m_context(std::move(context)),
          m_response(std::move(response)),
          m_items(std::move(items)),
          m_convert(std::move(convert)) {}

    bool Next(Record& item) override {
        const std::vector<Item>& items = m_items(*m_response);
        if (m_index >= items.size()) return false;
        item = m_convert(items[m_index]);
        ++m_index;
        return true;
    }

private:
    // Declared first, destroyed last: the response's memory is in it.
    std::unique_ptr<SoapClientContext> m_context;
    std::unique_ptr<Response> m_response;
    Items m_items;
    Convert m_convert;
    size_t m_index = 0;
};
