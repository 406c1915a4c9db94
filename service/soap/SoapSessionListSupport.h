#pragma once

// The shape of a listing operation: one reading call, then an iterator that
// owns the response and its context and converts an item when asked.

#include <memory>
#include <type_traits>
#include <utility>

#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapResultIterator.h"

template <typename Record, typename Response, typename Request, typename Operation, typename Items,
          typename Convert>
std::unique_ptr<IForwardIterator<Record>> SoapSessionList(SoapManagementServiceSession& session,
                                                          std::unique_ptr<SoapClientContext> context,
                                                          Request& request, Operation operation,
                                                          const char* operationName, Items items, Convert convert) {
    auto response = std::make_unique<Response>();
    session.MakeSoapCall(*context, operation, operationName, SoapCallKind::Reading, &request, *response);
    using Item = typename std::decay_t<decltype(items(*response))>::value_type;
    return std::make_unique<SoapResultIterator<Record, Response, Item>>(std::move(context), std::move(response),
                                                                        std::move(items), std::move(convert));
}
