#include "service/soap/SoapReplyShape.h"

#include <atomic>
#include <cstring>
#include <string_view>

#include "base/PrintableText.h"

namespace {

const char kReplyShapePluginId[] = "quindle-reply-shape";

// Finds markup declarations (<!DOCTYPE ...>, <!ENTITY ...> and the like) in
// the reply's XML as it arrives, in pieces. Comments, CDATA sections and
// processing instructions may hold any text; element tags and text cannot
// hold "<!", as a '<' in them is always escaped.
class DeclarationScan {
public:
    // True once a declaration began in the bytes seen so far.
    bool Feed(const char* data, size_t length) {
        for (size_t at = 0; at < length; ++at) {
            if (m_state == State::Text) {
                const void* open = std::memchr(data + at, '<', length - at);
                if (open == nullptr) return false;
                at = static_cast<size_t>(static_cast<const char*>(open) - data);
                m_state = State::Open;
                continue;
            }
            if (Step(data[at])) return true;
        }
        return false;
    }

private:
    enum class State { Text, Open, Bang, Comment, CData, Instruction };

    bool Step(char c) {
        switch (m_state) {
            case State::Open:
                if (c == '!') {
                    m_state = State::Bang;
                    m_lead.clear();
                } else {
                    m_state = c == '?' ? State::Instruction : State::Text;
                    m_run = 0;
                }
                return false;
            case State::Bang:
                m_lead += c;
                if (m_lead == "--") {
                    Enter(State::Comment);
                } else if (m_lead == "[CDATA[") {
                    Enter(State::CData);
                } else if (!StartsWith("--") && !StartsWith("[CDATA[")) {
                    return true;
                }
                return false;
            case State::Comment:
                Close(c, '-', 2);
                return false;
            case State::CData:
                Close(c, ']', 2);
                return false;
            case State::Instruction:
                Close(c, '?', 1);
                return false;
            case State::Text:
                return false;
        }
        return false;
    }

    bool StartsWith(std::string_view whole) const { return whole.substr(0, m_lead.size()) == m_lead; }

    void Enter(State state) {
        m_state = state;
        m_run = 0;
    }

    // A section ends at '>' after at least `needed` of `closer` in a row.
    void Close(char c, char closer, int needed) {
        if (c == closer) {
            ++m_run;
        } else if (c == '>' && m_run >= needed) {
            Enter(State::Text);
        } else {
            m_run = 0;
        }
    }

    State m_state = State::Text;
    std::string m_lead;
    int m_run = 0;
};

struct ReplyShapeState {
    std::string refusal;
    // The HTTP head is read: what is handed over from then on is the body.
    bool headRead = false;
    DeclarationScan declarations;
    // The nesting level of the Body's children, once the Body began; and
    // how many began.
    unsigned int bodyChildLevel = 0;
    int bodyChildren = 0;
    int (*previousElementBegin)(struct soap*, const char*) = nullptr;
    int (*previousPrepareReceive)(struct soap*, const char*, size_t) = nullptr;
    int (*previousInitSend)(struct soap*) = nullptr;
    int (*previousInitReceive)(struct soap*) = nullptr;
    int (*parseHead)(struct soap*) = nullptr;
};

// The head parser the check wraps, the same for every context: a context
// whose plug-ins are gone still parses with it.
std::atomic<int (*)(struct soap*)> g_shapeWrappedParseHead{nullptr};

ReplyShapeState* FindReplyShape(struct soap* context) {
    return static_cast<ReplyShapeState*>(soap_lookup_plugin(context, kReplyShapePluginId));
}

void ForgetReply(ReplyShapeState& state) {
    state.refusal.clear();
    state.headRead = false;
    state.declarations = DeclarationScan();
    state.bodyChildLevel = 0;
    state.bodyChildren = 0;
}

// A name or value of the reply, fit for the message: short and printable.
std::string Quoted(std::string_view text) {
    const size_t kShown = 64;
    std::string shown = PrintableText(text.substr(0, kShown));
    if (text.size() > kShown) shown += "...";
    return "'" + shown + "'";
}

// Ends the reading of a refused reply. Its rest stays unread: the
// connection serves no other call.
int StopReading(struct soap* context) {
    context->keep_alive = 0;
    return SOAP_SYNTAX_ERROR;
}

int Refuse(struct soap* context, ReplyShapeState& state, const std::string& cause) {
    if (state.refusal.empty()) {
        state.refusal = "The service's reply was refused: " + cause +
                        "; the service's replies are document/literal and never use it";
    }
    return StopReading(context);
}

// The namespace table's prefix of the namespace the qualified name's prefix
// stands for; empty for an unqualified name or a namespace outside the table.
std::string_view TablePrefixOf(struct soap* context, const char* name) {
    const char* colon = std::strchr(name, ':');
    if (colon == nullptr || context->local_namespaces == nullptr) return {};
    const struct soap_nlist* binding = soap_lookup_ns(context, name, static_cast<size_t>(colon - name));
    if (binding == nullptr || binding->index < 0) return {};
    const char* prefix = context->local_namespaces[binding->index].id;
    return prefix != nullptr ? std::string_view(prefix) : std::string_view();
}

std::string_view LocalName(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

bool IsReferenceName(std::string_view local) {
    return local == "href" || local == "id" || local == "ref";
}

bool IsEncodedArrayName(std::string_view local) {
    return local == "arrayType" || local == "itemType" || local == "arraySize" || local == "offset" ||
           local == "position";
}

// The cause of refusing an element for one of its attributes; empty when
// the attribute is one a literal reply may carry.
std::string AttributeCause(struct soap* context, const char* tag, const struct soap_attribute& attribute) {
    const char* name = attribute.name;
    // Unqualified: the SOAP 1.1 encoding's references; qualified: whatever
    // is in the encoding's namespace (a namespace declaration is in none).
    const bool qualified = std::strchr(name, ':') != nullptr;
    if (qualified ? TablePrefixOf(context, name) != "SOAP-ENC" : !IsReferenceName(name)) return {};
    const std::string_view local = LocalName(name);
    const std::string described = Quoted(name) + "=" +
                                  Quoted(attribute.value != nullptr ? attribute.value : "") + " on element " +
                                  Quoted(tag);
    if (IsReferenceName(local)) return "it holds a SOAP-encoded reference (" + described + ")";
    if (IsEncodedArrayName(local)) return "it holds a SOAP-encoded array (" + described + ")";
    return "it holds a SOAP-encoding attribute (" + described + ")";
}

// Each element as the runtime begins it, its attributes read.
int CheckElement(struct soap* context, const char* tag) {
    ReplyShapeState* state = FindReplyShape(context);
    if (state == nullptr) return SOAP_OK;
    if (!state->refusal.empty()) return StopReading(context);
    if ((context->mode & (SOAP_ENC_DIME | SOAP_ENC_MIME | SOAP_ENC_MTOM)) != 0) {
        return Refuse(context, *state, "it carries attachments (MIME, DIME or MTOM)");
    }
    for (const struct soap_attribute* attribute = context->attributes; attribute != nullptr;
         attribute = attribute->next) {
        if (attribute->visible == 0) continue;
        const std::string cause = AttributeCause(context, tag, *attribute);
        if (!cause.empty()) return Refuse(context, *state, cause);
    }
    if (*context->type != '\0' && TablePrefixOf(context, context->type) != "xsd") {
        return Refuse(
            context, *state,
            "it gives element " + Quoted(tag) + " the type " + Quoted(context->type) + " by xsi:type");
    }
    if (state->bodyChildLevel != 0 && context->level == state->bodyChildLevel && ++state->bodyChildren > 1) {
        return Refuse(context, *state,
                      "its Body holds more than one element (" + Quoted(tag) + " follows the first)");
    }
    if (state->bodyChildLevel == 0 && soap_match_tag(context, tag, "SOAP-ENV:Body") == SOAP_OK) {
        state->bodyChildLevel = context->level + 1;
    }
    return state->previousElementBegin != nullptr ? state->previousElementBegin(context, tag) : SOAP_OK;
}

// Each piece of the reply the runtime will parse.
int CheckPiece(struct soap* context, const char* data, size_t length) {
    ReplyShapeState* state = FindReplyShape(context);
    if (state == nullptr) return SOAP_OK;
    if (state->headRead) {
        if (!state->refusal.empty()) return StopReading(context);
        if ((context->mode & (SOAP_ENC_DIME | SOAP_ENC_MIME | SOAP_ENC_MTOM)) != 0) {
            return Refuse(context, *state, "it carries attachments (MIME, DIME or MTOM)");
        }
        if (state->declarations.Feed(data, length)) {
            return Refuse(context, *state, "it holds a document type or other markup declaration (\"<!\")");
        }
    }
    return state->previousPrepareReceive != nullptr ? state->previousPrepareReceive(context, data, length)
                                                    : SOAP_OK;
}

int ParseHeadThenBody(struct soap* context) {
    ReplyShapeState* state = FindReplyShape(context);
    if (state == nullptr) return g_shapeWrappedParseHead.load()(context);
    const int result = state->parseHead(context);
    state->headRead = true;
    return result;
}

int BeginCallShape(struct soap* context) {
    ReplyShapeState* state = FindReplyShape(context);
    if (state == nullptr) return SOAP_OK;
    ForgetReply(*state);
    return state->previousInitSend != nullptr ? state->previousInitSend(context) : SOAP_OK;
}

int BeginReplyShape(struct soap* context) {
    ReplyShapeState* state = FindReplyShape(context);
    if (state == nullptr) return SOAP_OK;
    ForgetReply(*state);
    return state->previousInitReceive != nullptr ? state->previousInitReceive(context) : SOAP_OK;
}

int CopyReplyShape(struct soap*, struct soap_plugin* target, struct soap_plugin* source) {
    target->data = new ReplyShapeState(*static_cast<ReplyShapeState*>(source->data));
    return SOAP_OK;
}

void DeleteReplyShape(struct soap*, struct soap_plugin* plugin) {
    delete static_cast<ReplyShapeState*>(plugin->data);
}

int CreateReplyShape(struct soap* context, struct soap_plugin* plugin, void*) {
    auto* state = new ReplyShapeState;
    state->previousElementBegin = context->feltbegin;
    state->previousPrepareReceive = context->fpreparerecv;
    state->previousInitSend = context->fprepareinitsend;
    state->previousInitReceive = context->fprepareinitrecv;
    state->parseHead = context->fparse;
    if (context->fparse != &ParseHeadThenBody) g_shapeWrappedParseHead = context->fparse;
    plugin->id = kReplyShapePluginId;
    plugin->data = state;
    plugin->fcopy = &CopyReplyShape;
    plugin->fdelete = &DeleteReplyShape;
    context->feltbegin = &CheckElement;
    context->fpreparerecv = &CheckPiece;
    context->fprepareinitsend = &BeginCallShape;
    context->fprepareinitrecv = &BeginReplyShape;
    context->fparse = &ParseHeadThenBody;
    return SOAP_OK;
}

}  // namespace

int CheckSoapReplyShape(struct soap* context) {
    // The runtime follows no reference at all, whatever the check sees.
    context->imode |= SOAP_XML_TREE;
    if (FindReplyShape(context) != nullptr) return SOAP_OK;
    return soap_register_plugin(context, &CreateReplyShape);
}

std::string SoapReplyRefusal(struct soap* context) {
    const ReplyShapeState* state = context != nullptr ? FindReplyShape(context) : nullptr;
    return state != nullptr ? state->refusal : std::string();
}
