#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/http/IHttpClient.h"

// A request object that answers from a script instead of the network and
// keeps every body it was given. Each step either serves a status and a
// body or throws (a lost connection, say); an empty script serves 200 {}.
class ScriptedHttpRequest : public IHttpRequest {
public:
    struct Step {
        int32_t status = 200;
        std::string body;
        std::function<void()> fail;
    };

    // The script and the log are shared, so a test keeps a handle on both
    // while the session or channel owns the request object.
    struct Shared {
        std::mutex mutex;
        std::deque<Step> script;
        std::vector<std::string> bodies;
        std::vector<std::string> urls;
        // Runs before each step (a test may block or count here).
        std::function<void()> beforeStep;
    };

    explicit ScriptedHttpRequest(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    void Abort() override {}

    HttpResponse& Perform(HttpResponse& response, const HttpRequest& request, IHttpBodySource& body,
                          IHttpResponseSink& sink, bool) override {
        std::string sent;
        char buffer[4096];
        for (size_t n; (n = body.Read(buffer, sizeof buffer)) != 0;) sent.append(buffer, n);
        std::function<void()> before;
        Step step;
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            m_shared->bodies.push_back(sent);
            m_shared->urls.push_back(request.GetUrl());
            before = m_shared->beforeStep;
            if (!m_shared->script.empty()) {
                step = std::move(m_shared->script.front());
                m_shared->script.pop_front();
            } else {
                step.body = R"({"result":{}})";
            }
        }
        if (before) before();
        if (step.fail) step.fail();
        response.m_statusCode = step.status;
        response.m_reasonPhrase = step.status == 200 ? "OK" : "Status " + std::to_string(step.status);
        sink.OnStatus(step.status, response.m_reasonPhrase);
        sink.OnData(step.body.data(), step.body.size());
        return response;
    }

private:
    std::shared_ptr<Shared> m_shared;
};

inline ScriptedHttpRequest::Step ServeJson(std::string body) { return {200, std::move(body), nullptr}; }
inline ScriptedHttpRequest::Step ServeStatus(int32_t status) { return {status, "{\"result\":{}}", nullptr}; }
template <typename E, typename... Args>
ScriptedHttpRequest::Step FailWith(Args... args) {
    return {0, std::string(), [=] { throw E(args...); }};
}
