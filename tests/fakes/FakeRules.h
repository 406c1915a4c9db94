#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

// What the fake does instead of, or around, its normal answer.
enum class FakeAction {
    ServerFault,     // a Server fault with an operation result (number, text)
    ClientFault,     // a Client fault (text)
    Drop,            // the connection is closed without an answer
    Slow,            // the answer comes after `number` milliseconds
    HttpStatus,      // an answer with HTTP status `number` and the body `text` (may be empty), the operation
                     // not carried out
    WrongNamespace,  // the reply's mansvc elements in other namespaces
    Soap12,          // the reply in a SOAP 1.2 envelope
    NoVisa,          // the reply carries no visa header
    StageTwo,        // Authenticate starts a double check
    Raw,             // `text` is sent as the reply body, as it is
    Trickle,         // a 200 head, then one body byte every `number` ms (120 s at most)
    Paced,           // the normal answer and `pieces` KiB of blanks after it, 1 KiB every `number` ms
    Silence,         // the normal SOAP answer, then the port turns silent (FakeServer::SilencePort)
    HangUp,          // the normal SOAP answer, then the port hangs up (FakeServer::HangUpPort)
    Cut,             // the operation is carried out, and its reply ends early (`cutPoint`, `cutEnding`)
    Refer,           // the normal SOAP answer, each `text` element of it referring to one shared element
    EndHandshakes,   // the normal answer, then the port ends every TLS handshake (FakeServer::EndHandshakesOnPort)
    Replace,         // the operation is carried out, and `text` goes out as its reply's body in place of the answer,
                     // with the HTTP status `number` (200 unless given)
    LongHead,        // the normal answer, its status line (`text` "status") or an added header line ("header")
                     // `number` bytes long
    RunOn,           // a reply whose middle repeats for `number` bytes (FakeRunOn.h)
    RunOnChunked,    // as RunOn, its body in chunks instead of its length
    Annotate,        // beside any other rule: the answer with `annotation` added to each `text` element's start tag
    Edit,            // beside any other rule: the answer with its first `text` element, start tag to end tag,
                     // replaced by `annotation`, sent with its length on a connection that stays open for the
                     // next request, as a service that keeps its connections does
};

// Where a cut reply stops: half way through its HTTP head, half way
// through its body (short of its Content-Length and of the envelope's end),
// with the body sent in two chunks, half way through the second, or, with
// no Content-Length and no chunks (a body that only the close ends), half
// way through its body.
enum class FakeCutPoint { Head, Body, Chunks, Unframed };
// How the connection ends there: a FIN without a TLS close, a reset, or an
// orderly TLS close (a FIN on a plain port).
enum class FakeCutEnding { Fin, Reset, TlsClose };

struct FakeRule {
    std::string operation;  // "*" for every operation
    int port = 0;           // 0 for every port
    int remaining = -1;     // answers left; -1 for ever
    FakeAction action = FakeAction::Drop;
    int number = 0;
    std::string text;
    int pieces = 0;
    FakeCutPoint cutPoint = FakeCutPoint::Body;
    FakeCutEnding cutEnding = FakeCutEnding::Fin;
    std::string annotation;  // attributes, as written in a start tag
};

// Parses "OPERATION[@PORT][*COUNT]=ACTION[:ARGUMENT[:TEXT]]", where ACTION
// is one of server-fault:CODE:TEXT, client-fault:TEXT, drop, slow:MS,
// http:STATUS[:BODY], wrong-namespace, soap12, no-visa, stage2, raw:XML, trickle:MS,
// pace:MS:KIB, silence, hang-up, end-handshakes, refer:ELEMENT,
// cut:{head|body|chunks|unframed}:{fin|rst|tls-close}, replace:BODY,
// answer:STATUS:BODY (a replace with that HTTP status; BODY may be empty),
// long-head:{status|header}:BYTES, run-on:BYTES:START|UNIT|END,
// run-on-chunked:BYTES:START|UNIT|END,
// annotate:ELEMENT ATTRIBUTES (ELEMENT as the answer writes its name, the
// attributes as a start tag holds them), or edit:ELEMENT REPLACEMENT (the
// markup that takes the element's place; it may be empty).
// Throws std::invalid_argument naming what is wrong.
FakeRule ParseFakeRule(const std::string& text);

// The scripted behaviours; shared by the connections of all ports.
class FakeRules {
public:
    void Add(const FakeRule& rule);
    void Clear();
    // The first rule for this operation and port that has answers left;
    // counts one answer off it. Annotations and edits are taken apart: an
    // answer may have one of them beside another rule.
    std::optional<FakeRule> Take(const std::string& operation, int port);
    std::optional<FakeRule> TakeAnnotation(const std::string& operation, int port);

private:
    std::optional<FakeRule> TakeFirst(const std::string& operation, int port, bool annotation);

    std::mutex m_mutex;
    std::vector<FakeRule> m_rules;
};
