// quindle-fake-service: the fake management and reporting service as a
// process, for tests that run the program itself.
//
//   quindle-fake-service [--plain N] [--tls N --key PEM] [--log FILE] [--rule RULE]...
//                        [--node-reply REPLY]... [--json-result METHOD=RESULT]...
//                        [--home-node TOKEN=ADDRESS]...
//
// A node reply is "PATH[@PORT][*COUNT]=STATUS[:ERRORCODE[:MESSAGE]]" or
// "PATH=drop", then optionally a line feed and the body (FakeNodeHttp.h).
//
// A JSON result is the whole "result" member "/jsonapi" answers METHOD with.
//
// Prints "plain PORT" and "tls PORT" lines once it listens (loopback only),
// then serves until standard input closes or it is terminated.
#include <csignal>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/fakes/FakeServer.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    FakeServerOptions options;
    std::vector<std::string> rules;
    std::vector<FakeNodeRule> nodeReplies;
    std::vector<std::pair<std::string, std::string>> jsonResults;
    std::vector<std::pair<std::string, std::string>> homeNodes;
    try {
        for (int index = 1; index < argc; ++index) {
            const std::string name = argv[index];
            if (index + 1 >= argc) {
                throw std::invalid_argument("option " + name + " needs a value");
            }
            const std::string value = argv[++index];
            if (name == "--plain") {
                options.plainPorts = std::stoi(value);
            } else if (name == "--tls") {
                options.tlsPorts = std::stoi(value);
            } else if (name == "--key") {
                options.keyFile = value;
            } else if (name == "--log") {
                options.requestLogFile = value;
            } else if (name == "--node-reply") {
                nodeReplies.push_back(ParseFakeNodeRule(value));
            } else if (name == "--json-result") {
                jsonResults.push_back(ParseFakeJsonAnswer(value));
            } else if (name == "--home-node") {
                homeNodes.push_back(ParseFakeHomeNode(value));
            } else if (name == "--rule") {
                ParseFakeRule(value);
                rules.push_back(value);
            } else {
                throw std::invalid_argument("unknown option " + name);
            }
        }
        FakeServer server(options);
        for (const std::string& rule : rules) {
            server.Rules().Add(ParseFakeRule(rule));
        }
        for (const FakeNodeRule& reply : nodeReplies) {
            server.NodeHttp().AddReply(reply.path, reply.reply, reply.port, reply.count);
        }
        for (const auto& [method, result] : jsonResults) {
            server.JsonTable().Answer(method, result);
        }
        for (const auto& [token, address] : homeNodes) {
            server.HomeNodes().Set(token, address);
        }
        for (int port : server.PlainPorts()) {
            std::cout << "plain " << port << "\n";
        }
        for (int port : server.TlsPorts()) {
            std::cout << "tls " << port << "\n";
        }
        std::cout << std::flush;
        std::string ignored;
        while (std::getline(std::cin, ignored)) {
        }
        server.Stop();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "quindle-fake-service: " << error.what() << "\n";
        return 2;
    }
}
