#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/util/HttpBasics.h"
#include "core/util/SmallTextParsers.h"
#include "core/util/Uri.h"

namespace {

// Mutates seed texts at random (fixed seed, so a failure repeats) with the
// characters the parsers split on, and feeds them to every parser. Under
// the sanitizers this finds out-of-range reads and overflows; the parsers
// may refuse a text only with the program's own Exception.
class Mutator {
public:
    explicit Mutator(std::vector<std::string> seeds) : m_seeds(std::move(seeds)) {}

    std::string Next() {
        std::string text = m_seeds[Pick(m_seeds.size())];
        const size_t steps = 1 + Pick(6);
        for (size_t step = 0; step < steps; ++step) {
            const size_t position = text.empty() ? 0 : Pick(text.size() + 1);
            switch (Pick(5)) {
                case 0:
                    text.insert(position, 1, Special());
                    break;
                case 1:
                    if (!text.empty()) {
                        text.erase(std::min(position, text.size() - 1), 1 + Pick(4));
                    }
                    break;
                case 2:
                    if (!text.empty()) {
                        text[std::min(position, text.size() - 1)] =
                            static_cast<char>(Pick(256));
                    }
                    break;
                case 3:
                    text.insert(position, text.substr(0, Pick(text.size() + 1)));
                    break;
                default:
                    text = text.substr(0, position);
                    break;
            }
        }
        return text;
    }

private:
    size_t Pick(size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(m_random); }
    char Special() {
        static const std::string characters = ":/@?&=%#[];,.-+ \r\n\t\0019aZ";
        return characters[Pick(characters.size())];
    }

    std::vector<std::string> m_seeds;
    std::mt19937 m_random{20261213};
};

constexpr int kRounds = 5000;

TEST(ParserFuzz, UriAndAddressParsersSurviveMutatedInput) {
    Mutator mutator({"https://user:p%40ss@host.example.com:8443/a/b%20c?x=1&y=&x=2#frag",
                     "sqlite:///var/lib/db.sqlite", "mysql://root:pw@[::1]:3306/db",
                     "host:80", "http://h/?%", "ftp://@:/", ""});
    for (int round = 0; round < kRounds; ++round) {
        const std::string text = mutator.Next();
        try {
            const Uri uri = Uri::Parse(text);
            const std::string masked = uri.ToMaskedString();
            const std::string plain = uri.ToString();
            Uri::Parse(plain);
            std::string value;
            uri.GetQueryParameter("x", value);
            UnescapeUriComponent(text);
            EscapeUriComponent(text, "/");
            NetworkAddress::Parse(text).ToString();
            GetHostAndPort(text);
            std::vector<std::string> list;
            ParseHostPortList(text, list);
            std::string host, port;
            SplitHostPort(text, host, port);
        } catch (const Exception&) {
            // a clear refusal is fine
        }
    }
}

TEST(ParserFuzz, SmallTextAndHttpParsersSurviveMutatedInput) {
    Mutator mutator({"HTTP/1.1 200 OK", "Content-Length: 12", "Sun, 06 Nov 1994 08:49:37 GMT",
                     "name=value\r\nother=1\nname=again", "1700000000", "-42", "SOCKS5",
                     "a.example:1;b.example:2,c"});
    for (int round = 0; round < kRounds; ++round) {
        const std::string text = mutator.Next();
        try {
            uint32_t major = 0, minor = 0, status = 0, statusClass = 0;
            std::string reason, name, value;
            ParseHttpStatusLine(text, major, minor, status, statusClass, reason);
            ParseHttpHeaderLine(text, name, value);
            ParseHttpDate(text);
            IsHttpStatusLine(text);
            IsHeaderBlockEnd(text);
            GetLastPathSegment(text);
            std::map<std::string, std::string> values;
            ParseKeyValueLines(values, text);
            ParseProxyType(text);
            UnixTimeFromSecondsText(text);
        } catch (const Exception&) {
        }
    }
}

}  // namespace
