#pragma once

#include <string>

#include "tests/fakes/FakeRules.h"

// Replies of an operation that was carried out, rewritten before they
// leave (the answer kept by FakeReplyCapture, or a "/jsonapi" answer).

// A whole reply of the HTTP status (200 when not above 0) whose body is
// `body` in place of the answer, with its length and "Connection: close".
std::string FakeReplacedReply(const std::string& body, const std::string& contentType, int status);

// The reply with one line of its HTTP head `rule.number` bytes long (its
// line end not counted): its status line, the reason phrase drawn out, or
// a header line added after it. The body is left as it is.
std::string FakeLongHeadReply(const std::string& reply, const FakeRule& rule);
