/*
 * A test double for IJsonMethodCaller: a test stores a canned result per method with Answer, then
 * each Call logs the method with its params written as single-line JSON and hands back the stored
 * result; Calls returns that log in call order.
 */
#pragma once

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "service/json/IJsonMethodCaller.h"

// Answers each method with a canned call result and records every call's
// method and params as compact text.
class RecordingJsonCaller : public IJsonMethodCaller {
public:
    void Answer(const std::string& method, const std::string& resultText) {
        Json::Value result;
        Json::Reader().parse(resultText, result);
        m_answers[method] = result;
    }

    void Call(const std::string& method, const Json::Value& params, Json::Value& result) override {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        m_calls.emplace_back(method, Json::writeString(builder, params));
        // A method that was never answered gets a null value, because the map's operator[] inserts
        // a default entry for it.
        result = m_answers[method];
    }

    const std::vector<std::pair<std::string, std::string>>& Calls() const { return m_calls; }

private:
    std::map<std::string, Json::Value> m_answers;
    std::vector<std::pair<std::string, std::string>> m_calls;
};
