#include "service/soap/generated/ReadType.h"

#include <atomic>

#include "soapH.h"

namespace {

std::atomic<ReadTypeCheck> g_readTypeCheck{nullptr};

}  // namespace

void SetReadTypeCheck(ReadTypeCheck check) { g_readTypeCheck = check; }

int CheckReadType(struct soap* context, const char* declaredType, const char* tag) {
    // Most elements carry no xsi:type: they cost one look.
    if (context->type[0] == '\0') return SOAP_OK;
    const char* readAs = declaredType != nullptr ? declaredType : tag;
    // A wildcard or a member read in place of its element's own.
    if (readAs == nullptr || *readAs == '-') return SOAP_OK;
    const ReadTypeCheck check = g_readTypeCheck.load();
    if (check == nullptr) return SOAP_OK;
    const int result = check(context, readAs);
    if (result != SOAP_OK) context->error = result;
    return result;
}
