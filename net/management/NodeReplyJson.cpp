/*
 * Turns management-node reply bodies into JSON values and writes JSON values back as compact text.
 * ParseNodeReplyObject builds on ParseNodeReplyJson and turns both a parse failure and a
 * non-object into SpecificException<105>. ReadNodeReplyText then reads single members of such an
 * object as text.
 */
#include "net/management/NodeReplyJson.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

#include "base/Exception.h"
#include "core/util/JsonTextParse.h"
#include "net/management/ManagementNodeTransport.h"

bool ParseNodeReplyJson(const std::string& body, Json::Value& document) {
    std::string errors;
    // The parser's error text is dropped; callers see only success or failure.
    return ParseJsonText(body, document, errors);
}

Json::Value ParseNodeReplyObject(const std::string& body, const std::string& request) {
    Json::Value document;
    if (!ParseNodeReplyJson(body, document) || !document.isObject()) {
        throw SpecificException<105>(std::string(kManagementServicePrefix) +
                                     "Invalid management node response on \"" + request +
                                     "\" request");
    }
    return document;
}

std::string ReadNodeReplyText(const Json::Value& object, const char* member) {
    // Reading a const object by a member it lacks gives a null value, so a missing member returns
    // an empty text.
    const Json::Value& value = object[member];
    if (value.isNull()) return std::string();
    if (value.isBool()) return value.asBool() ? "true" : "false";
    if (value.isString() || value.isNumeric()) return value.asString();
    throw SpecificException<105>(std::string(kManagementServicePrefix) +
                                 "Invalid management node response: the member \"" + member +
                                 "\" is not a text");
}

std::string WriteCompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // Empty indentation keeps the whole value on one line.
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value) + "\n";
}
