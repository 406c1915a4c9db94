/*
 * Keeps canned JSON-RPC results by method and the log of received calls, both behind one mutex
 * shared by every port's connections.
 */
#include "tests/fakes/FakeJsonTable.h"

#include <memory>
#include <stdexcept>

void FakeJsonTable::Answer(const std::string& method, const std::string& result) {
    Json::Value parsed;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // Parsed before locking; text that fails to parse throws and leaves any earlier answer for the
    // method in place.
    if (!reader->parse(result.data(), result.data() + result.size(), &parsed, &errors)) {
        throw std::invalid_argument("the canned result of " + method + " is no JSON: " + errors);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results[method] = parsed;
}

std::optional<Json::Value> FakeJsonTable::Result(const std::string& method) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_results.find(method);
    if (found == m_results.end()) return std::nullopt;
    // Returns a copy, so the caller may change it without touching the table.
    return found->second;
}

void FakeJsonTable::Record(const std::string& method, const Json::Value& params) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back({method, params});
}

std::vector<FakeJsonCall> FakeJsonTable::Calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::string FakeJsonTable::CallsText() const {
    Json::Value calls(Json::arrayValue);
    // Builds from the Calls() snapshot, so the lock is not held while the JSON is written; the
    // text ends in a newline.
    for (const FakeJsonCall& call : Calls()) {
        Json::Value entry;
        entry["method"] = call.method;
        entry["params"] = call.params;
        calls.append(entry);
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, calls) + "\n";
}

void FakeJsonTable::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results.clear();
    m_calls.clear();
}

std::pair<std::string, std::string> ParseFakeJsonAnswer(const std::string& text) {
    // Splits at the first '=', so RESULT may itself contain '='; an empty method is refused.
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        throw std::invalid_argument("a JSON answer is METHOD=RESULT, not \"" + text + "\"");
    }
    return {text.substr(0, equals), text.substr(equals + 1)};
}
