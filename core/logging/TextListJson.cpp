#include "core/logging/TextListJson.h"

#include <json/json.h>

// The fast writer is deprecated in jsoncpp 1.9 but gives exactly the
// compact one-line form the file is specified in.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

constexpr const char kMember[] = "certificates";

}  // namespace

std::string SerializeTextListToJson(const std::vector<std::string>& texts) {
    Json::Value root;
    root[kMember] = Json::Value(Json::arrayValue);
    for (const std::string& text : texts) root[kMember].append(Json::Value(text));
    Json::FastWriter writer;
    return writer.write(root);
}

std::vector<std::string> ParseTextListFromJson(const std::string& json) {
    Json::Value root;
    Json::Reader reader;
    reader.parse(json, root, false);  // a failure leaves root null
    if (root.isNull()) root[kMember] = Json::Value(Json::arrayValue);
    std::vector<std::string> texts;
    const Json::Value& list = root[kMember];
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) texts.push_back(list[i].asString());
    return texts;
}

#pragma GCC diagnostic pop
