/*
 * Exercises the command-line parser: ParseArguments consumes tokens from a TokenQueue into a
 * record through an Arguments table, and it throws a distinct exception type for each kind of bad
 * input. Parse folds those exceptions into a short string and keeps the tokens left over, so
 * grammar cases fit in table rows. Later tests build their own Arguments and wrap a hand-made argv
 * in ArgumentMemory. They check that secret values are overwritten in those strings, both while
 * parsing and by OverwriteSecretsAhead, and that the parsed values stay intact.
 */
#include "cli/Parser.h"

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "cli/ArgumentMemory.h"
#include "cli/Exceptions.h"

using namespace CommandLine;

namespace {

struct Outcome {
    std::string error;  // exception class and kept name, or "" on success
    clitest::SampleArguments record;
    // The queue as parsing left it, kept after a failure too, so a row can check where the parser
    // stopped.
    TokenQueue rest;
};

// A fresh SampleCommand and a default record on each call keep the cases independent. Exception
// types not caught below escape and fail the calling test.
Outcome Parse(std::initializer_list<const char*> tokens) {
    clitest::SampleCommand command;
    Outcome outcome;
    TokenQueue queue(tokens.begin(), tokens.end());
    try {
        ParseArguments(queue, command.GetArguments(), &outcome.record);
    } catch (const UnknownArgumentException& e) {
        outcome.error = "unknown " + e.Name();
    } catch (const AmbiguousArgumentException& e) {
        outcome.error = "ambiguous " + e.Name();
    } catch (const MissingArgumentValueException& e) {
        outcome.error = "missing-value " + e.Name();
    } catch (const UnexpectedArgumentValueException& e) {
        outcome.error = "unexpected-value " + e.Name();
    } catch (const ArgumentOccurenceException& e) {
        // Kind 0 reads as "mandatory"; any other kind reads as "repeated".
        outcome.error = (e.GetKind() == 0 ? "mandatory " : "repeated ") + e.Name();
    } catch (const InvalidArgumentValueException& e) {
        // For example, the tokens "-count" and "x1" give "invalid count=x1:not a number".
        outcome.error = "invalid " + e.Name() + "=" + e.Value() + ":" + e.what();
    }
    outcome.rest = queue;
    return outcome;
}

}  // namespace

// Each row gives the tokens, the expected error, the path and flag in the record, and the number
// of tokens left. A required value is taken from the next token even if it starts with a dash, and
// "=" splits at its first occurrence. The double-dash form needs "=" for a value, and a flag
// refuses any "=" suffix. "-", "--", a bare word or "" ends the parse and stays queued with what
// follows. A unique prefix such as "-pa" selects an argument. Values set before a failure remain,
// so a repeated path keeps "b".
TEST(ParseArgumentsTest, GrammarTable) {
    const struct {
        std::initializer_list<const char*> tokens;
        const char* error;
        const char* path;
        bool flag;
        size_t rest;
    } cases[] = {
        {{"-path", "-x"}, "", "-x", false, 0},
        {{"-path=a=b"}, "", "a=b", false, 0},
        {{"-path="}, "", "", false, 0},
        {{"--path=p", "-flag"}, "", "p", true, 0},
        {{"--path", "p"}, "missing-value path", "", false, 1},
        {{"-path"}, "missing-value path", "", false, 0},
        {{"-path", "p", "-flag="}, "unexpected-value flag", "p", false, 0},
        {{"-path", "p", "-flag=1"}, "unexpected-value flag", "p", false, 0},
        {{"-path", "p", "--flag"}, "", "p", true, 0},
        {{"-path", "p", "-", "x"}, "", "p", false, 2},
        {{"-path", "p", "--", "x"}, "", "p", false, 2},
        {{"-path", "p", "cloud.storages.list"}, "", "p", false, 1},
        {{"-path", "p", ""}, "", "p", false, 1},
        {{"-pa", "p", "-fl"}, "", "p", true, 0},
        {{"-path", "p", "-nodeGatewayHost", "h"}, "", "p", false, 0},
        {{"-path", "p", "-zzz"}, "unknown zzz", "p", false, 0},
        {{"-flag"}, "mandatory path", "", true, 0},
        {{}, "mandatory path", "", false, 0},
        {{"-path", "a", "-path", "b"}, "repeated path", "b", false, 0},
        {{"-path", "p", "-count", "x1"}, "invalid count=x1:not a number", "p", false, 0},
        {{"-path", "p", "-secret"}, "", "p", false, 0},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Parse(c.tokens);
        std::string line;
        // Labels the row, for example "[-path][p]", in failure messages.
        for (const char* t : c.tokens) line += std::string("[") + t + "]";
        EXPECT_EQ(outcome.error, c.error) << line;
        EXPECT_EQ(outcome.record.path, c.path) << line;
        EXPECT_EQ(outcome.record.flag, c.flag) << line;
        EXPECT_EQ(outcome.rest.size(), c.rest) << line;
    }
}

// Repeating items raises no error, and the record ends with the last value, "b".
TEST(ParseArgumentsTest, RepeatableArgumentSeesEveryOccurrence) {
    const Outcome outcome = Parse({"-path", "p", "-items", "a", "-items", "b", "-count=12"});
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.record.items, "b");
    EXPECT_EQ(outcome.record.count, 12);
}

TEST(ParseArgumentsTest, FirstViolationInNameOrderIsReported) {
    // "count" sorts before "path": the repeated count is reported, not the missing path.
    EXPECT_EQ(Parse({"-count=1", "-count=2"}).error, "repeated count");
    EXPECT_EQ(Parse({"-flag", "-flag"}).error, "repeated flag");
    // Repeating items is allowed, so the only violation left is the missing mandatory path.
    EXPECT_EQ(Parse({"-items=a", "-items=b"}).error, "mandatory path");
}

// Without Optional() a flag is mandatory: an empty queue throws, and "-must" sets the member.
TEST(ParseArgumentsTest, MandatoryFlagMustBeGiven) {
    struct FlagOnly {
        bool must = false;
    };
    Arguments arguments;
    AddFlagArgument(arguments, "must", &FlagOnly::must);
    FlagOnly record;
    TokenQueue none;
    EXPECT_THROW(ParseArguments(none, arguments, &record), ArgumentOccurenceException);
    TokenQueue given{"-must"};
    ParseArguments(given, arguments, &record);
    EXPECT_TRUE(record.must);
}

// A converter may put the value into its error; for a secret argument the
// parser replaces it, so neither the report nor the log shows it.
TEST(ParseArgumentsTest, ASecretValueIsMaskedInItsError) {
    struct Login {
        std::string password;
        std::string user;
    };
    // The converter always throws with the raw value in its message, so any masking seen below
    // comes from the parser.
    const auto echoing = [](const std::string& name, const std::string& value, std::string&) {
        throw InvalidArgumentValueException("cannot use " + value, name, value, 1);
    };
    Arguments arguments;
    // Only password is Secret(); user is the control case, whose error keeps its value.
    AddMemberArgument<Login, std::string>(arguments, "password", &Login::password, echoing).ValueName("<S>").Secret();
    AddMemberArgument<Login, std::string>(arguments, "user", &Login::user, echoing).ValueName("<S>");
    Login record;
    TokenQueue secret{"-password", "S3cret"};
    try {
        ParseArguments(secret, arguments, &record);
        FAIL();
    } catch (const InvalidArgumentValueException& e) {
        EXPECT_EQ(e.Value(), "***");
        EXPECT_EQ(e.Name(), "password");
        EXPECT_EQ(e.Message(), "cannot use ***");
    }
    TokenQueue plain{"-user", "alice"};
    try {
        ParseArguments(plain, arguments, &record);
        FAIL();
    } catch (const InvalidArgumentValueException& e) {
        EXPECT_EQ(e.Value(), "alice");
    }
}

// Secret values, and the passwords of URIs, are overwritten in the process's
// own argument strings as they are read; the parsed values are intact, and
// arguments that only look alike are left alone.
TEST(ParseArgumentsTest, SecretsAreOverwrittenInTheProcessArguments) {
    struct Login {
        std::string password;
        std::string user;
        std::string uri;
    };
    Arguments arguments;
    // Only password is secret, and uri is Optional(), so rows may leave it out.
    AddStringArgument(arguments, "password", &Login::password).ValueName("<S>").Secret();
    AddStringArgument(arguments, "user", &Login::user).ValueName("<S>");
    AddStringArgument(arguments, "uri", &Login::uri).ValueName("<URI>").Optional();
    // Overwriting works by position and keeps each string's length. In the first row the user
    // value that equals the password stays. With "--passw=" only the text after "=" changes. In a
    // URI only the characters between the user's ":" and "@" change, so a ":" and "@" in the query
    // or path stay, as does a URI without a password. An empty password leaves nothing to
    // overwrite.
    const struct {
        std::vector<std::string> line;  // after the program name
        std::vector<std::string> after;
        Login parsed;
    } cases[] = {
        {{"-user", "pw1", "-password", "pw1"}, {"-user", "pw1", "-password", "xxx"}, {"pw1", "pw1", ""}},
        {{"--passw=S3cret", "-user=a"}, {"--passw=xxxxxx", "-user=a"}, {"S3cret", "a", ""}},
        {{"-user", "a", "-password", "p", "-uri", "mysql://root:Db-Pw@db:3306/x?y=a:b@c"},
         {"-user", "a", "-password", "x", "-uri", "mysql://root:xxxxx@db:3306/x?y=a:b@c"},
         {"p", "a", "mysql://root:Db-Pw@db:3306/x?y=a:b@c"}},
        {{"-uri=https://u:p@h/", "-user", "a", "-password", ""},
         {"-uri=https://u:x@h/", "-user", "a", "-password", ""},
         {"", "a", "https://u:p@h/"}},
        {{"-uri", "https://user@h/p:q@r", "-user", "a", "-password", "p"},
         {"-uri", "https://user@h/p:q@r", "-user", "a", "-password", "x"},
         {"p", "a", "https://user@h/p:q@r"}},
    };
    for (const auto& c : cases) {
        // argv[0] is a program name and every entry points into storage, so writes made through
        // ArgumentMemory show up in storage.
        std::vector<std::string> storage = {"quindle"};
        storage.insert(storage.end(), c.line.begin(), c.line.end());
        std::vector<char*> argv;
        for (std::string& argument : storage) argv.push_back(argument.data());
        const ArgumentMemory memory(static_cast<int>(argv.size()), argv.data());
        // The queue is built from c.line, not from storage, so the record gets the original values
        // while storage shows the overwrites.
        TokenQueue tokens(c.line.begin(), c.line.end());
        Login record;
        ParseArguments(tokens, arguments, &record);
        EXPECT_EQ(std::vector<std::string>(storage.begin() + 1, storage.end()), c.after);
        EXPECT_EQ(record.password, c.parsed.password);
        EXPECT_EQ(record.user, c.parsed.user);
        EXPECT_EQ(record.uri, c.parsed.uri);
    }

    // A queue that is not the process's arguments leaves them as they are.
    std::vector<std::string> storage = {"quindle", "-password", "kept"};
    std::vector<char*> argv = {storage[0].data(), storage[1].data(), storage[2].data()};
    const ArgumentMemory memory(3, argv.data());
    // Its values differ from those in argv, and argv's "kept" must survive the parse.
    TokenQueue other{"-password", "other", "-user", "u"};
    Login record;
    ParseArguments(other, arguments, &record);
    EXPECT_EQ(storage[2], "kept");
}

// Looking ahead hides what the parse would hide and stops where the parse
// would: at the next command's name, or (npos) at a token it would refuse.
TEST(ParserTest, LookingAheadHidesSecretsAndFindsTheNextCommand) {
    struct Login {
        std::string password;
        bool quiet = false;
    };
    Arguments arguments;
    AddStringArgument(arguments, "password", &Login::password).ValueName("<S>").Secret();
    AddFlagArgument(arguments, "quiet", &Login::quiet).Optional();
    // Each row gives the tokens, the start index, argv afterwards and the index returned. Only
    // secrets from first up to the stopping point are hidden. From "-quiet" the walk stops at "b"
    // (4), leaving "-password=p2" as it was. Starting at "--passw=p2" hides just that value and
    // stops at "c" (5), and "--" stops at its own index (2). An unknown name, a value on a flag,
    // the double-dash form without "=", or a missing value returns npos and overwrites nothing.
    const struct {
        std::vector<std::string> line;  // after the program name
        size_t first;
        std::vector<std::string> after;
        size_t next;
    } cases[] = {
        {{"a", "-quiet", "-password", "p1", "b", "-password=p2"}, 1,
         {"a", "-quiet", "-password", "xx", "b", "-password=p2"}, 4},
        {{"a", "-password", "p1", "b", "--passw=p2", "c"}, 4, {"a", "-password", "p1", "b", "--passw=xx", "c"}, 5},
        {{"-password", "p1", "--", "-password", "p2"}, 0, {"-password", "xx", "--", "-password", "p2"}, 2},
        {{"-nope", "-password", "p1"}, 0, {"-nope", "-password", "p1"}, std::string::npos},
        {{"-quiet=1", "-password", "p1"}, 0, {"-quiet=1", "-password", "p1"}, std::string::npos},
        {{"--password", "p1"}, 0, {"--password", "p1"}, std::string::npos},
        {{"-password"}, 0, {"-password"}, std::string::npos},
    };
    for (const auto& c : cases) {
        std::vector<std::string> storage = {"quindle"};
        storage.insert(storage.end(), c.line.begin(), c.line.end());
        std::vector<char*> argv;
        for (std::string& argument : storage) argv.push_back(argument.data());
        const ArgumentMemory memory(static_cast<int>(argv.size()), argv.data());
        // The queue is passed read-only; the overwrites are seen through storage.
        const TokenQueue tokens(c.line.begin(), c.line.end());
        EXPECT_EQ(OverwriteSecretsAhead(tokens, c.first, arguments), c.next) << c.line[c.first];
        EXPECT_EQ(std::vector<std::string>(storage.begin() + 1, storage.end()), c.after) << c.line[c.first];
    }
}
