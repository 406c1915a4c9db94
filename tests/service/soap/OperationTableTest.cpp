// The reviewed table of the management service's 169 operations against
// the generated proxy: the request member's type, the SOAP action, the
// request element and the response element of every operation, in slot
// order, so that a slip in the service definition cannot go unnoticed
// just because client and fake are generated from the same file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One row of the table file: its four tab-separated fields kept as text. The slot is compared as a
// decimal string and is never parsed.
struct OperationTableRow {
    std::string slot, operation, payload, response;
};

// "mansvc-13-5-2:AddStorageNodeRequest" -> "mansvc_13_5_2__AddStorageNodeRequest"
std::string OperationTableIdentifier(const std::string& qualified) {
    std::string text = qualified;
    // Every hyphen becomes an underscore, including any after the colon.
    for (char& c : text) {
        if (c == '-') c = '_';
    }
    // If there is no colon, find gives npos: substr(0, npos) keeps the whole text and colon + 1
    // wraps to 0, so the result is the text, "__", then the text again.
    const size_t colon = text.find(':');
    return text.substr(0, colon) + "__" + text.substr(colon + 1);
}

std::string OperationTableRead(const std::string& path) {
    std::ifstream in(path);
    // A missing file records a failure but the function still returns, with empty text. The caller
    // then sees zero rows, and the count check fails.
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<OperationTableRow> OperationTableRows() {
    // The directory macro must be a string literal, since it is joined at compile time with the
    // literal beside it.
    std::istringstream in(OperationTableRead(QUINDLE_SOURCE_DIR "/tests/data/soap/management-operations.txt"));
    std::vector<OperationTableRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' are skipped, so they do not count toward the 169
        // rows.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        OperationTableRow row;
        // Fields missing at the end of a line stay empty strings. Text after a fourth tab is
        // ignored.
        std::getline(fields, row.slot, '\t');
        std::getline(fields, row.operation, '\t');
        std::getline(fields, row.payload, '\t');
        std::getline(fields, row.response, '\t');
        rows.push_back(row);
    }
    return rows;
}

TEST(OperationTableTest, GeneratedProxyMatchesEveryRowInSlotOrder) {
    const std::vector<OperationTableRow> rows = OperationTableRows();
    // ASSERT ends the test on a wrong count, so the per-row checks never run against a short or
    // long table.
    ASSERT_EQ(169u, rows.size());
    const std::string proxy = OperationTableRead(QUINDLE_SOAP_GENERATED_DIR "/soapManagementServiceProxy.cpp");
    size_t previous = 0;
    for (size_t index = 0; index < rows.size(); ++index) {
        const OperationTableRow& row = rows[index];
        SCOPED_TRACE(row.operation);
        // The slot must be the 1-based row index: the third data row needs slot "3". A row
        // dropped, duplicated or moved in the table shows here.
        EXPECT_EQ(std::to_string(index + 1), row.slot);
        // The whole signature line is searched, down to its spacing and trailing newline, so a
        // different request member type fails the find.
        const std::string send = "int ManagementServiceProxy::send_" + row.operation +
                                 "(const char *soap_endpoint_url, const char *soap_action, struct " +
                                 OperationTableIdentifier(row.payload) + " *request)\n";
        const size_t at = proxy.find(send);
        ASSERT_NE(std::string::npos, at) << send;
        // previous < at + 1 means previous <= at. The first row passes because previous starts at
        // 0.
        EXPECT_LT(previous, at + 1) << "out of slot order";
        previous = at;
        const size_t recv = proxy.find("int ManagementServiceProxy::recv_" + row.operation + "(", at);
        // If recv is npos, this find also gives npos, so body runs to the end of the file. The
        // same holds for the last operation.
        const size_t next = proxy.find("int ManagementServiceProxy::send_", recv);
        // body runs from this send_ to the next send_, so the three checks below see only this
        // operation's send and recv.
        const std::string body = proxy.substr(at, next == std::string::npos ? std::string::npos : next - at);
        EXPECT_NE(std::string::npos,
                  body.find("soap_action = \"urn:zorv-com:cloud:mansvc:17.5.0/" + row.operation + "\";"));
        EXPECT_NE(std::string::npos, body.find("\"mansvc-17-5-0:" + row.operation + "\", \"\")"));
        // The response is checked through the soap_get_ call for its identifier, with the table's
        // qualified name passed as the tag.
        EXPECT_NE(std::string::npos, body.find("soap_get_" + OperationTableIdentifier(row.response) +
                                               "(soap, &response, \"" + row.response + "\", NULL);"));
    }
}

}  // namespace
