#pragma once

#include <json/value.h>

#include <chrono>
#include <string>

#include "service/json/JsonRpcHandlers.h"

// Queues one call on the channel and waits for its outcome, at most
// `limit`: the result (and the reply's visa into newVisa), or the call's
// failure thrown again. A call still out after the limit throws 201; its
// late outcome then lands in state that the handler shares, never in the
// waiter's stack.
Json::Value CallAndWait(IJsonRpcChannel& channel, const std::string& visa, const std::string& method,
                        const Json::Value& params, std::chrono::milliseconds limit, std::string& newVisa);
