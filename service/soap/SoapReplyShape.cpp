#include "service/soap/SoapReplyShape.h"

#include <atomic>
#include <cstring>
#include <string_view>

#include "base/PrintableText.h"
#include "service/soap/SoapReplyMarkupScan.h"
#include "service/soap/generated/ReadType.h"

namespace {

const char kReplyShapePluginId[] = "quindle-reply-shape";

struct ReplyShapeState {
    std::string refusal;
    // The HTTP head is read: what is handed over from then on is the body.
    bool headRead = false;
    ReplyMarkupScan markup;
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
    state.markup = ReplyMarkupScan();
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
    if (state.refusal.empty()) state.refusal = "The service's reply was refused: " + cause;
    return StopReading(context);
}

bool IgnoringNamespaces(const struct soap* context) { return (context->mode & SOAP_XML_IGNORENS) != 0; }

// The namespace table's prefix of the namespace a name is in as the runtime
// reads it: a qualified name's prefix, declared on its own element or an
// enclosing one; an unqualified name's default namespace (the runtime reads
// an unqualified attribute so, too). Empty for a namespace outside the
// table or none.
std::string_view TablePrefixOf(struct soap* context, std::string_view name) {
    if (context->local_namespaces == nullptr) return {};
    const size_t colon = name.find(':');
    const size_t prefixLength = colon == std::string_view::npos ? 0 : colon;
    const struct soap_nlist* binding = soap_lookup_ns(context, name.data(), prefixLength);
    if (binding == nullptr || binding->index < 0) return {};
    const char* prefix = context->local_namespaces[binding->index].id;
    return prefix != nullptr ? std::string_view(prefix) : std::string_view();
}

// Whether a qualified name's prefix is bound to either SOAP encoding's
// namespace. The runtime maps only the encoding of the envelope's version
// to the table's SOAP-ENC; the other one, declared on an element of a SOAP
// 1.1 reply, stays outside the table, and a literal reply uses neither.
bool InAnEncodingNamespace(struct soap* context, std::string_view name) {
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos) return false;
    const struct soap_nlist* binding = soap_lookup_ns(context, name.data(), colon);
    if (binding == nullptr || binding->index >= 0 || binding->ns == nullptr) return false;
    const std::string_view uri = binding->ns;
    return uri == "http://schemas.xmlsoap.org/soap/encoding/" || uri == "http://www.w3.org/2003/05/soap-encoding";
}

std::string_view LocalName(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view PrefixOf(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

bool IsReferenceName(std::string_view local) {
    return local == "href" || local == "id" || local == "ref";
}

bool IsEncodedArrayName(std::string_view local) {
    return local == "arrayType" || local == "itemType" || local == "arraySize" || local == "offset" ||
           local == "position";
}

// Whether the runtime may read the attribute as one of the SOAP encoding's:
// the SOAP 1.1 encoding's unqualified references, anything in the
// encoding's namespace, and, while namespaces are ignored, every name the
// runtime knows of the encoding's, whatever its prefix (also none).
bool IsEncodingAttribute(struct soap* context, std::string_view name) {
    // A namespace declaration is in no namespace.
    if (name == "xmlns" || name.substr(0, 6) == "xmlns:") return false;
    const std::string_view local = LocalName(name);
    if (name == local && IsReferenceName(local)) return true;
    if (TablePrefixOf(context, name) == "SOAP-ENC" || InAnEncodingNamespace(context, name)) return true;
    return IgnoringNamespaces(context) && (IsReferenceName(local) || IsEncodedArrayName(local) || local == "root");
}

// The cause of refusing an element for one of its attributes; empty when
// the attribute is one a literal reply may carry.
std::string AttributeCause(struct soap* context, const char* tag, const struct soap_attribute& attribute) {
    const char* name = attribute.name;
    if (!IsEncodingAttribute(context, name)) return {};
    const std::string_view local = LocalName(name);
    const std::string described = Quoted(name) + "=" +
                                  Quoted(attribute.value != nullptr ? attribute.value : "") + " on element " +
                                  Quoted(tag);
    if (IsReferenceName(local)) return "it holds a SOAP-encoded reference (" + described + ")";
    if (IsEncodedArrayName(local)) return "it holds a SOAP-encoded array (" + described + ")";
    return "it holds a SOAP-encoding attribute (" + described + ")";
}

// Whether the qualified name from the reply names the type given by the
// namespace table's prefix: by its local name alone while namespaces are
// ignored, whatever its prefix.
bool NamesType(struct soap* context, std::string_view name, std::string_view type) {
    if (LocalName(name) != LocalName(type)) return false;
    return IgnoringNamespaces(context) || TablePrefixOf(context, name) == PrefixOf(type);
}

// The restricted simple types of the service's schema and the XML Schema
// type each derives from.
struct RestrictedType {
    const char* type;
    const char* base;
};
const RestrictedType kRestrictedTypes[] = {
    {"common:Id", "xsd:int"},
    {"common:Size", "xsd:long"},
    {"common:LongLong", "xsd:long"},
    {"common:DateTime", "xsd:dateTime"},
    {"common:String", "xsd:string"},
    {"common:NonEmptyString", "xsd:string"},
    {"common:LongString", "xsd:string"},
    {"common:NonEmptyLongString", "xsd:string"},
    {"common:Blob", "xsd:string"},
    {"mansvc:ArchiveContentBlob", "xsd:string"},
    {"mansvc-13-2-0:String256", "xsd:string"},
};

bool NamesTypeDerivedFrom(struct soap* context, std::string_view name, std::string_view type) {
    for (const RestrictedType& restricted : kRestrictedTypes) {
        if (type == restricted.base && NamesType(context, name, restricted.type)) return true;
    }
    return false;
}

// An element's xsi:type, once a reader matched the element, against the
// type it reads the element as. An XML Schema type is read as before: the
// readers of numbers, booleans and enumerations compare it with their own,
// and texts and records read the same whatever it names. Any other must
// name the element's type or one derived from it.
int CheckDeclaredType(struct soap* context, const char* readAs) {
    ReplyShapeState* state = FindReplyShape(context);
    if (state == nullptr) return SOAP_OK;
    if (!state->refusal.empty()) return StopReading(context);
    const std::string_view type = context->type;
    if (TablePrefixOf(context, type) == "xsd" || NamesType(context, type, readAs) ||
        NamesTypeDerivedFrom(context, type, readAs)) {
        return SOAP_OK;
    }
    return Refuse(context, *state,
                  NeverSentByTheService("it gives element " + Quoted(context->tag) + " of type " + Quoted(readAs) +
                                        " the type " + Quoted(type) + " by xsi:type"));
}

// The runtime keeps every attribute name it met in the reply, each with its
// last value, and walks them all twice at every element and once for each
// attribute: a reply whose elements bring new names would cost it the
// square of their number. What it keeps of earlier elements (the names this
// one does not carry) goes; this element's attributes stay, for its reader.
void ForgetEarlierAttributes(struct soap* context) {
    struct soap_attribute** link = &context->attributes;
    while (*link != nullptr) {
        struct soap_attribute* attribute = *link;
        if (attribute->visible != 0) {
            link = &attribute->next;
            continue;
        }
        *link = attribute->next;
        if (attribute->value != nullptr) SOAP_FREE(context, attribute->value);
        SOAP_FREE(context, attribute);
    }
}

// Each element as the runtime begins it, its attributes read.
int CheckElement(struct soap* context, const char* tag) {
    ReplyShapeState* state = FindReplyShape(context);
    if (state == nullptr) return SOAP_OK;
    if (!state->refusal.empty()) return StopReading(context);
    if ((context->mode & (SOAP_ENC_DIME | SOAP_ENC_MIME | SOAP_ENC_MTOM)) != 0) {
        return Refuse(context, *state, NeverSentByTheService("it carries attachments (MIME, DIME or MTOM)"));
    }
    ForgetEarlierAttributes(context);
    for (const struct soap_attribute* attribute = context->attributes; attribute != nullptr;
         attribute = attribute->next) {
        const std::string cause = AttributeCause(context, tag, *attribute);
        if (!cause.empty()) return Refuse(context, *state, NeverSentByTheService(cause));
    }
    if (state->bodyChildLevel != 0 && context->level == state->bodyChildLevel && ++state->bodyChildren > 1) {
        return Refuse(context, *state,
                      NeverSentByTheService("its Body holds more than one element (" + Quoted(tag) +
                                            " follows the first)"));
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
            return Refuse(context, *state, NeverSentByTheService("it carries attachments (MIME, DIME or MTOM)"));
        }
        // Before the runtime parses the piece: the lists it would build
        // are bounded as their bytes arrive.
        if (const std::string& cause = state->markup.Feed(data, length); !cause.empty()) {
            return Refuse(context, *state, cause);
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
    SetReadTypeCheck(&CheckDeclaredType);
    if (FindReplyShape(context) != nullptr) return SOAP_OK;
    return soap_register_plugin(context, &CreateReplyShape);
}

std::string SoapReplyRefusal(struct soap* context) {
    const ReplyShapeState* state = context != nullptr ? FindReplyShape(context) : nullptr;
    return state != nullptr ? state->refusal : std::string();
}
