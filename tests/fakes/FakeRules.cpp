/*
 * Parses rule text of the form OPERATION[@PORT][*COUNT]=ACTION[:ARGUMENTS] into a FakeRule,
 * throwing invalid_argument with the rule quoted on any bad part. FakeRules keeps the rules in
 * insertion order under a mutex. Take and TakeAnnotation each return a copy of the first matching
 * rule and use up one of its counted uses. Annotate and Edit rules are reachable only through
 * TakeAnnotation, and every other kind only through Take.
 */
#include "tests/fakes/FakeRules.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The whole text must be consumed. "12x" is rejected, while leading blanks count as used and pass.
// Empty or out-of-range text throws inside stoi and is reported with this message.
int FakeRulesNumber(const std::string& text, const std::string& what, const std::string& rule) {
    try {
        size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used == text.size()) {
            return value;
        }
    } catch (const std::exception&) {
    }
    throw std::invalid_argument("fake rule \"" + rule + "\": " + what + " \"" + text + "\" is no number");
}

}  // namespace

FakeRule ParseFakeRule(const std::string& text) {
    // Only the first '=' splits, so arguments may contain '='. An empty operation is rejected.
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        throw std::invalid_argument("fake rule \"" + text + "\": expected OPERATION=ACTION");
    }
    FakeRule rule;
    std::string target = text.substr(0, equals);
    // The search starts at 1 so that the wildcard operation "*" is not read as a count. "**3=drop"
    // gives operation "*" with 3 uses.
    const size_t star = target.find('*', 1);
    if (star != std::string::npos) {
        // The count is cut first, so it must come last. In "op*2@80" the count text "2@80" is no
        // number.
        rule.remaining = FakeRulesNumber(target.substr(star + 1), "count", text);
        target.erase(star);
    }
    const size_t at = target.find('@');
    if (at != std::string::npos) {
        // Port 0 in TakeFirst means any port.
        rule.port = FakeRulesNumber(target.substr(at + 1), "port", text);
        target.erase(at);
    }
    rule.operation = target;

    const std::string action = text.substr(equals + 1);
    const size_t colon = action.find(':');
    // Without a colon the whole action is the name and the argument is empty.
    const std::string name = action.substr(0, colon);
    const std::string argument = colon == std::string::npos ? std::string() : action.substr(colon + 1);
    if (name == "server-fault") {
        rule.action = FakeAction::ServerFault;
        // The error code ends at the first colon, and the text may hold further colons.
        // "server-fault:14000:busy" gives 14000 and "busy".
        const size_t split = argument.find(':');
        rule.number = FakeRulesNumber(argument.substr(0, split), "error code", text);
        rule.text = split == std::string::npos ? std::string() : argument.substr(split + 1);
    } else if (name == "client-fault") {
        rule.action = FakeAction::ClientFault;
        rule.text = argument;
    } else if (name == "drop") {
        rule.action = FakeAction::Drop;
    } else if (name == "slow") {
        rule.action = FakeAction::Slow;
        rule.number = FakeRulesNumber(argument, "delay", text);
    } else if (name == "trickle") {
        rule.action = FakeAction::Trickle;
        rule.number = FakeRulesNumber(argument, "byte interval", text);
    } else if (name == "pace") {
        rule.action = FakeAction::Paced;
        const size_t split = argument.find(':');
        rule.number = FakeRulesNumber(argument.substr(0, split), "piece interval", text);
        // Both numbers are required. A missing second part is empty text and throws.
        rule.pieces = FakeRulesNumber(split == std::string::npos ? std::string() : argument.substr(split + 1),
                                      "KiB of blanks", text);
    } else if (name == "http") {
        rule.action = FakeAction::HttpStatus;
        const size_t split = argument.find(':');
        rule.number = FakeRulesNumber(argument.substr(0, split), "HTTP status", text);
        rule.text = split == std::string::npos ? std::string() : argument.substr(split + 1);
    } else if (name == "wrong-namespace") {
        rule.action = FakeAction::WrongNamespace;
    } else if (name == "soap12") {
        rule.action = FakeAction::Soap12;
    } else if (name == "no-visa") {
        rule.action = FakeAction::NoVisa;
    } else if (name == "stage2") {
        rule.action = FakeAction::StageTwo;
    } else if (name == "silence") {
        rule.action = FakeAction::Silence;
    } else if (name == "hang-up") {
        rule.action = FakeAction::HangUp;
    } else if (name == "cut") {
        // Both parts must be named. "body" and "fin" keep the defaults, and "cut:body" alone
        // throws because its empty ending is not "fin".
        rule.action = FakeAction::Cut;
        const size_t split = argument.find(':');
        const std::string point = argument.substr(0, split);
        const std::string ending = split == std::string::npos ? std::string() : argument.substr(split + 1);
        if (point == "head") {
            rule.cutPoint = FakeCutPoint::Head;
        } else if (point == "chunks") {
            rule.cutPoint = FakeCutPoint::Chunks;
        } else if (point == "unframed") {
            rule.cutPoint = FakeCutPoint::Unframed;
        } else if (point != "body") {
            throw std::invalid_argument("fake rule \"" + text + "\": cut point \"" + point +
                                        "\" is not head, body, chunks or unframed");
        }
        if (ending == "rst") {
            rule.cutEnding = FakeCutEnding::Reset;
        } else if (ending == "tls-close") {
            rule.cutEnding = FakeCutEnding::TlsClose;
        } else if (ending != "fin") {
            throw std::invalid_argument("fake rule \"" + text + "\": cut ending \"" + ending +
                                        "\" is not fin, rst or tls-close");
        }
    } else if (name == "refer") {
        rule.action = FakeAction::Refer;
        rule.text = argument;
    } else if (name == "annotate") {
        rule.action = FakeAction::Annotate;
        // The element ends at the first space. The attributes may contain spaces.
        const size_t space = argument.find(' ');
        if (space == std::string::npos || space == 0) {
            throw std::invalid_argument("fake rule \"" + text + "\": expected annotate:ELEMENT ATTRIBUTES");
        }
        rule.text = argument.substr(0, space);
        rule.annotation = argument.substr(space + 1);
    } else if (name == "edit") {
        rule.action = FakeAction::Edit;
        const size_t space = argument.find(' ');
        if (space == std::string::npos || space == 0) {
            throw std::invalid_argument("fake rule \"" + text + "\": expected edit:ELEMENT REPLACEMENT");
        }
        rule.text = argument.substr(0, space);
        rule.annotation = argument.substr(space + 1);
    } else if (name == "end-handshakes") {
        rule.action = FakeAction::EndHandshakes;
    } else if (name == "replace") {
        rule.action = FakeAction::Replace;
        // "replace" always answers 200, while "answer" takes the status before its first colon.
        rule.number = 200;
        rule.text = argument;
    } else if (name == "answer") {
        rule.action = FakeAction::Replace;
        const size_t split = argument.find(':');
        rule.number = FakeRulesNumber(argument.substr(0, split), "HTTP status", text);
        rule.text = split == std::string::npos ? std::string() : argument.substr(split + 1);
    } else if (name == "long-head") {
        rule.action = FakeAction::LongHead;
        const size_t split = argument.find(':');
        rule.text = argument.substr(0, split);
        // "long-head:status:200" draws out the status line, and "header" adds a padding header
        // instead.
        if (rule.text != "status" && rule.text != "header") {
            throw std::invalid_argument("fake rule \"" + text + "\": head line \"" + rule.text +
                                        "\" is not status or header");
        }
        rule.number = FakeRulesNumber(split == std::string::npos ? std::string() : argument.substr(split + 1),
                                      "line length", text);
    } else if (name == "run-on" || name == "run-on-chunked") {
        rule.action = name == "run-on" ? FakeAction::RunOn : FakeAction::RunOnChunked;
        const size_t split = argument.find(':');
        rule.number = FakeRulesNumber(argument.substr(0, split), "run-on length", text);
        rule.text = split == std::string::npos ? std::string() : argument.substr(split + 1);
        // For example, "run-on:4096:<a>|x|</a>" passes. The text must hold exactly two '|' and the
        // length must be positive.
        if (std::count(rule.text.begin(), rule.text.end(), '|') != 2 || rule.number <= 0) {
            throw std::invalid_argument("fake rule \"" + text + "\": expected " + name +
                                        ":BYTES:START|UNIT|END");
        }
    } else if (name == "raw") {
        rule.action = FakeAction::Raw;
        rule.text = argument;
    } else {
        throw std::invalid_argument("fake rule \"" + text + "\": unknown action \"" + name + "\"");
    }
    return rule;
}

// Appended, so rules added earlier win in TakeFirst.
void FakeRules::Add(const FakeRule& rule) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rules.push_back(rule);
}

void FakeRules::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rules.clear();
}

std::optional<FakeRule> FakeRules::Take(const std::string& operation, int port) {
    return TakeFirst(operation, port, false);
}

std::optional<FakeRule> FakeRules::TakeAnnotation(const std::string& operation, int port) {
    return TakeFirst(operation, port, true);
}

// The first rule in insertion order that matches operation, port and kind wins. A negative count
// is never decremented, so the rule never runs out. A positive count drops by one, and the
// returned copy shows what is left: with *2, the first take returns 1, the second 0, and a third
// finds nothing.
std::optional<FakeRule> FakeRules::TakeFirst(const std::string& operation, int port, bool annotation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (FakeRule& rule : m_rules) {
        if ((rule.operation == "*" || rule.operation == operation) && (rule.port == 0 || rule.port == port) &&
            rule.remaining != 0 &&
            (rule.action == FakeAction::Annotate || rule.action == FakeAction::Edit) == annotation) {
            if (rule.remaining > 0) {
                --rule.remaining;
            }
            return rule;
        }
    }
    return std::nullopt;
}
