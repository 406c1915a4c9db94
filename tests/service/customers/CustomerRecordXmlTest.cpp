/*
 * Checks the XML mapping of customer records in both directions. Requests built in memory are
 * written into a TinyXML document and printed, then either compared with hand-written files or
 * searched for the presence or absence of element text. Reply texts are parsed and read back into
 * response structs. Every case passes through PrintedSearch, PrintedCreate or ParsedReply, so the
 * code under test is only ever reached through the write-then-print path or the parse-then-read
 * path. Malformed replies are checked against the exact pair of code and text that
 * ErrorCodeAndText extracts from the thrown Exception.
 */
#include "service/customers/CustomerRecordXml.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <vector>

#include "tests/service/customers/CustomerTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

using namespace Tessarine;

// Writes into a document local to this call, so the printed text can never carry elements left
// over from an earlier request.
std::string PrintedSearch(const CustomerSearchRequest& request) {
    TiXmlDocument document;
    WriteCustomerSearchRequest(request, document);
    return PrintCustomerDocument(document);
}

std::string PrintedCreate(const CreateCustomerRequest& request) {
    TiXmlDocument document;
    WriteCreateCustomerRequest(request, document);
    return PrintCustomerDocument(document);
}

// Compared byte for byte with documents written by hand (xmllint checks
// those too: see HttpCustomerServiceTest).
TEST(CustomerRecordXmlTest, RequestsPrintAsWrittenByHand) {
    // Only company and paging are set, so this case pins how the writer prints a search whose
    // other criteria are unset.
    CustomerSearchRequest companyOnly;
    companyOnly.company = std::string("Acme Ltd");
    companyOnly.paging = CustomerSearchPaging{1, 50};
    // The comparison is exact, so whitespace, element order and escaping in the printed text must
    // all match the file.
    EXPECT_EQ(PrintedSearch(companyOnly), CustomerTestData("search-company.xml"));
    // These are the same shared requests that HttpCustomerServiceTest sends over the wire, so both
    // suites agree on one expected file per command.
    EXPECT_EQ(PrintedSearch(CustomerCommandSearch()), CustomerTestData("search-command.xml"));
    EXPECT_EQ(PrintedCreate(CustomerCommandCreate()), CustomerTestData("create-command.xml"));
}

TEST(CustomerRecordXmlTest, WhatACustomerWrites) {
    // Each case changes one member of the first customer of the shared create request. The text in
    // present must appear in the printed output and the text in absent must not; an empty string
    // skips that check.
    struct Case {
        std::string name;
        std::function<void(Customer&)> change;
        std::string present, absent;
    };
    // The table expects several things. An accountManagerId or customerTypeId of -1 is left out,
    // while 0 is written. An empty culture and an unset enabled are left out. An empty contact
    // list still prints an empty contacts element. customerId and flags are not written even when
    // set. A newline in notes is written as the character reference &#x0A;.
    const std::vector<Case> cases = {
        {"empty culture", [](Customer& c) { c.culture = std::string(); }, "", "<culture"},
        {"enabled false", [](Customer& c) { c.enabled = false; }, "<enabled>false</enabled>", ""},
        {"enabled absent", [](Customer& c) { c.enabled.Reset(); }, "", "<enabled"},
        {"manager -1", [](Customer& c) { c.accountManagerId = -1; }, "", "<accountManagerId"},
        {"manager 0", [](Customer& c) { c.accountManagerId = 0; }, "<accountManagerId>0</accountManagerId>", ""},
        {"type -1", [](Customer& c) { c.customerTypeId = -1; }, "", "<customerTypeId"},
        {"no contacts", [](Customer& c) { c.contacts.clear(); }, "<contacts />", "<contact>"},
        {"reply members", [](Customer& c) { c.customerId = 9; c.flags = 3; }, "", "<customerId"},
        {"notes", [](Customer& c) { c.notes = std::string("a\nb"); }, "<notes>a&#x0A;b</notes>", ""},
    };
    // Each case starts from a fresh copy of the shared request, so no change leaks into the next
    // case.
    for (const Case& c : cases) {
        CreateCustomerRequest request = CustomerCommandCreate();
        // Indexing customers[0] relies on CustomerCommandCreate pushing exactly one customer.
        c.change(request.customers[0]);
        const std::string printed = PrintedCreate(request);
        if (!c.present.empty()) {
            // The printed document follows the case name in the failure output, so a mismatch can
            // be read without rerunning.
            EXPECT_NE(printed.find(c.present), std::string::npos) << c.name << "\n" << printed;
        }
        if (!c.absent.empty()) {
            EXPECT_EQ(printed.find(c.absent), std::string::npos) << c.name << "\n" << printed;
        }
    }
}

// Company and a contact's city are texts the writer requires. Left as a default
// OptionalNonEmptyString, printing the request is expected to throw rather than produce a document
// without them.
TEST(CustomerRecordXmlTest, UnsetRequiredTextsAreNotSent) {
    CreateCustomerRequest withoutCompany = CustomerCommandCreate();
    withoutCompany.customers[0].company = OptionalNonEmptyString();
    EXPECT_ANY_THROW(PrintedCreate(withoutCompany));
    CreateCustomerRequest withoutCity = CustomerCommandCreate();
    withoutCity.customers[0].contacts[0].city = OptionalNonEmptyString();
    EXPECT_ANY_THROW(PrintedCreate(withoutCity));
}

// The result of Parse is not checked, so text that is not XML still reaches the reader as a failed
// document; the malformed-reply cases rely on this.
TiXmlDocument ParsedReply(const std::string& text) {
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    return document;
}

TEST(CustomerRecordXmlTest, CreateReplies) {
    CreateCustomerResponse ok = ReadCreateCustomerResponse(ParsedReply(
        "<createCustomerResponse><result code=\"0\">OK</result><customerId>42</customerId>"
        "</createCustomerResponse>"));
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.message, "OK");
    EXPECT_EQ(ok.customerId, 42);
    EXPECT_TRUE(ok.similarCustomers.empty());

    // A result element without a code attribute reads as code 0, and an unknown element with
    // children is skipped rather than failing the read.
    CreateCustomerResponse noCode = ReadCreateCustomerResponse(
        ParsedReply("<createCustomerResponse><result>Hi</result><unknown><x/></unknown></createCustomerResponse>"));
    EXPECT_EQ(noCode.code, 0);
    EXPECT_EQ(noCode.message, "Hi");
    // With no result element at all, code and customerId read as -1 and message reads as empty.
    CreateCustomerResponse noResult =
        ReadCreateCustomerResponse(ParsedReply("<createCustomerResponse></createCustomerResponse>"));
    EXPECT_EQ(noResult.code, -1);
    EXPECT_EQ(noResult.message, "");
    EXPECT_EQ(noResult.customerId, -1);

    // Similar customers are gathered from every items element under similar-customers, in document
    // order. The customer element under other is ignored, and an unknown child such as shoeSize is
    // skipped. That gives three entries: the first with customerId 5, and the third holding the
    // last company text.
    CreateCustomerResponse similar = ReadCreateCustomerResponse(ParsedReply(
        "<createCustomerResponse><result code=\"3\">Similar found</result><similar-customers>"
        "<items><customer><company>Acme</company><customerId>5</customerId></customer>"
        "<customer><company>Acme 2</company></customer></items><other><customer/></other>"
        "<items><customer><company>Acme 3</company><shoeSize>9</shoeSize></customer></items>"
        "</similar-customers></createCustomerResponse>"));
    EXPECT_EQ(similar.code, 3);
    ASSERT_EQ(similar.similarCustomers.size(), 3u);
    EXPECT_EQ(similar.similarCustomers[0].customerId, 5);
    EXPECT_EQ(similar.similarCustomers[2].company.Get(), "Acme 3");
}

TEST(CustomerRecordXmlTest, SearchReplyReadsCustomersAndContacts) {
    // The reply has an XML declaration and whitespace between elements, which the reader must
    // tolerate.
    const CustomerSearchResponse response = ReadCustomerSearchResponse(ParsedReply(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<customerSearchResponse>\n  <result code=\"0\">OK</result>\n"
        "  <items><customer><company>Acme</company><culture></culture><enabled>TRUE</enabled>"
        "<accountManagerId>-1</accountManagerId><createdOn>2024-01-01</createdOn><contacts><contact>"
        "<firstName>Ada</firstName><password>secret</password><contactId>70</contactId><fax></fax>"
        "</contact></contacts></customer></items>\n</customerSearchResponse>\n"));
    EXPECT_EQ(response.code, 0);
    ASSERT_EQ(response.items.size(), 1u);
    const Customer& customer = response.items[0];
    EXPECT_EQ(customer.company.Get(), "Acme");
    // An empty culture element reads back as present with an empty value, whereas writing leaves
    // an empty culture out.
    EXPECT_TRUE(customer.culture.IsPresent());
    EXPECT_EQ(customer.culture.Value(), "");
    // An upper-case TRUE still reads as present, with the value false.
    EXPECT_EQ(customer.enabled, OptionalValue<bool>(false)) << "only \"true\" is true";
    // A -1 read back stays present as -1, while the writer leaves -1 out, so reading and writing
    // are not symmetric for this member.
    EXPECT_EQ(customer.accountManagerId, OptionalValue<int32_t>(-1));
    // createdOn keeps the element's text as it is, with no date parsing.
    EXPECT_EQ(customer.createdOn, "2024-01-01");
    ASSERT_EQ(customer.contacts.size(), 1u);
    EXPECT_EQ(customer.contacts[0].firstName.Get(), "Ada");
    EXPECT_FALSE(customer.contacts[0].password.IsPresent()) << "a password is never read back";
    EXPECT_EQ(customer.contacts[0].contactId, 70);
    // An empty fax element counts as present, just like culture.
    EXPECT_TRUE(customer.contacts[0].fax.IsPresent());
}

TEST(CustomerRecordXmlTest, MalformedReplies) {
    // search picks which reader runs. message is the exact text expected alongside code 8001 in
    // every case.
    struct Case {
        bool search;
        std::string reply, message;
    };
    // Each reader names the type it was reading in its error, so the text shows whether the top
    // level, a customer or a contact was malformed.
    const std::string create = "XML representation of CreateCustomerResponse is malformed";
    const std::string response = "XML representation of Response is malformed";
    const std::string customer = "XML representation of Customer is malformed";
    const std::string contact = "XML representation of Customer::Contact is malformed";
    // Expected failures: text that is not XML, the wrong root element, a comment or bare text
    // where elements belong, and an empty or nested customerId. Integer cases report the element
    // and its text instead, for example 99999999999, which exceeds the int32 maximum of
    // 2147483647.
    const std::vector<Case> cases = {
        {false, "not XML at all", create},
        {false, "<customerSearchResponse/>", create},
        {false, "<createCustomerResponse><!-- hi --></createCustomerResponse>", create},
        {false, "<createCustomerResponse><customerId/></createCustomerResponse>", create},
        {false, "<createCustomerResponse><customerId><b>1</b></customerId></createCustomerResponse>", create},
        {false, "<createCustomerResponse><customerId>4x2</customerId></createCustomerResponse>",
         "The element \"customerId\" holds \"4x2\", not a decimal integer"},
        {true, "not XML at all", response},
        {true, "<createCustomerResponse/>", response},
        {true, "<customerSearchResponse>text</customerSearchResponse>", response},
        {true, "<customerSearchResponse><items><customer><!-- c --></customer></items></customerSearchResponse>",
         customer},
        {true, "<customerSearchResponse><items>loose</items></customerSearchResponse>", customer},
        {true,
         "<customerSearchResponse><items><customer><contacts><contact>x</contact></contacts></customer></items>"
         "</customerSearchResponse>",
         contact},
        {true,
         "<customerSearchResponse><items><customer><flags>99999999999</flags></customer></items>"
         "</customerSearchResponse>",
         "The element \"flags\" holds \"99999999999\", not a decimal integer"},
    };
    for (const Case& c : cases) {
        // The document is parsed outside the lambda, so only a throw from the reader itself is
        // captured.
        const TiXmlDocument document = ParsedReply(c.reply);
        const auto failure = testsupport::ErrorCodeAndText<Exception>([&] {
            if (c.search) {
                ReadCustomerSearchResponse(document);
            } else {
                ReadCreateCustomerResponse(document);
            }
        });
        // The cases have no names, so the reply text is printed when a check fails.
        EXPECT_EQ(failure, std::make_pair(8001, c.message)) << c.reply;
    }
    // An empty required text in a reply fails as it would when set by hand.
    EXPECT_ANY_THROW(ReadCustomerSearchResponse(ParsedReply(
        "<customerSearchResponse><items><customer><company></company></customer></items></customerSearchResponse>")));
}

}  // namespace
