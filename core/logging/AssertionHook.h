#pragma once

// Every assertion of the program reports here and then goes on with its own
// fall-back; nothing stops the program on an assertion. Without a registered
// callback the hook has no visible effect.
using AssertionCallback = void (*)(const char* file, int line, const char* expression);

void AssertionHook(const char* file, int line, const char* expression);
void SetAssertionCallback(AssertionCallback callback);
int AssertionSuppressionCounter();

// While at least one scope is alive on any thread, assertions reach no callback.
class AssertionsDisabledScope {
public:
    AssertionsDisabledScope();
    ~AssertionsDisabledScope();
    AssertionsDisabledScope(const AssertionsDisabledScope&) = delete;
    AssertionsDisabledScope& operator=(const AssertionsDisabledScope&) = delete;
};

// Reports the expression text when the condition is false; evaluates to the condition.
#define QUINDLE_ASSERT(condition) \
    ((condition) ? true : (::AssertionHook(nullptr, 0, #condition), false))
// Reports a fixed text, for unreachable branches: QUINDLE_ASSERT_TEXT("!\"Unable to pretty print\"").
#define QUINDLE_ASSERT_TEXT(text) ::AssertionHook(nullptr, 0, text)
