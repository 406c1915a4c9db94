#pragma once

#include <json/value.h>

#include <string>

// Readers of the JSON bodies of management-node replies. A body that the
// caller needs but that is not a JSON object is the node's fault, not an
// empty success.

// Parses the body; false when it is not JSON at all.
bool ParseNodeReplyJson(const std::string& body, Json::Value& document);
// The body as a JSON object, or SpecificException<105> "[Management
// Service] Invalid management node response on \"request\" request".
Json::Value ParseNodeReplyObject(const std::string& body, const std::string& request);
// A member as text: null or missing empty, a boolean "true" or "false", a
// number in decimal; an array or object is SpecificException<105> naming
// the member.
std::string ReadNodeReplyText(const Json::Value& object, const char* member);
// The compact form, ending with a line feed (a missing member: "null\n").
std::string WriteCompactJson(const Json::Value& value);
