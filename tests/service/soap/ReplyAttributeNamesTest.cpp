// The runtime keeps every attribute name it met in a reply, each with its
// last value, and walks them all at every element and once for each
// attribute: a reply whose elements each bring new names would cost it the
// square of their number. The reply-shape check drops the names of earlier
// elements as each element begins, so the list holds no more than the
// latest element's.
#include <gtest/gtest.h>

#include <string>

#include "service/soap/SoapReplyShape.h"
#include "soapManagementServiceProxy.h"
#include "tests/service/soap/SoapWire.h"

namespace {

size_t KeptAttributeNames(const struct soap* context) {
    size_t count = 0;
    for (const struct soap_attribute* attribute = context->attributes; attribute != nullptr;
         attribute = attribute->next) {
        ++count;
    }
    return count;
}

TEST(ReplyAttributeNamesTest, TheRuntimeKeepsOnlyTheLatestElementsNames) {
    // Elements a newer service might add, each with two names of its own,
    // where the runtime met the envelope's thirty-odd declarations first.
    std::string added;
    for (int i = 0; i < 2000; ++i) {
        added += "<added a" + std::to_string(i) + "=\"1\" b" + std::to_string(i) + "=\"2\"/>";
    }
    ManagementServiceProxy proxy("http://management.test/manserv");
    SoapWire wire(proxy.soap);
    ASSERT_EQ(CheckSoapReplyShape(proxy.soap), SOAP_OK);
    wire.ReplyWith(ManagementReply(
        "<mansvc:AuthenticateResponse><authenticationStage>InProgress</authenticationStage>"
        "<authId>id-1</authId>" +
        added + "</mansvc:AuthenticateResponse>"));
    mansvc__AuthenticateRequest request;
    mansvc__AuthenticateResponse response;
    ASSERT_EQ(proxy.Authenticate(&request, response), SOAP_OK);
    EXPECT_EQ(response.authId, "id-1");
    EXPECT_EQ(SoapReplyRefusal(proxy.soap), "");
    // The last element's two.
    EXPECT_LE(KeptAttributeNames(proxy.soap), 2u);
}

}  // namespace
