#include "HelpersTestSupport.h"

namespace helperstest {

namespace {

std::vector<std::string>& RecordedTexts() {
    static std::vector<std::string> texts;
    return texts;
}

void Record(const char*, int, const char* expression) { RecordedTexts().emplace_back(expression ? expression : ""); }

}  // namespace

AssertionLog::AssertionLog() {
    RecordedTexts().clear();
    SetAssertionCallback(&Record);
}

AssertionLog::~AssertionLog() { SetAssertionCallback(nullptr); }

const std::vector<std::string>& AssertionLog::Texts() const { return RecordedTexts(); }

void AssertionLog::Clear() { RecordedTexts().clear(); }

}  // namespace helperstest
