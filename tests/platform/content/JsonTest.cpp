/*
 * Pins down the JSON layer under the content loader: what a parsed tree keeps, how numbers turn
 * into ints, and what the messages say. Texts go through ParseJson, which gives either a tree or a
 * fault that starts with the file name and the position. The tests then read values from the tree
 * or compare the fault's message. Quoted input is cut to 40 characters, so a huge file cannot
 * cause a huge message.
 */
#include "platform/content/Json.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

// For texts that have to parse. A failure is recorded and a default Json returned, so the calling
// test goes on without touching a missing tree. gtest evaluates the streamed text only when the
// check fails, so Fault() is not called on a success.
Json Parsed(std::string_view text) {
    Result<Json> parsed = ParseJson("test.json", text);
    EXPECT_TRUE(parsed) << parsed.Fault().message;
    return parsed ? std::move(*parsed) : Json();
}

TEST(Json, ObjectMembersKeepTheFileOrderAndATwiceGivenKeyKeepsItsFirstPlaceAndLastValue) {
    const Json object = Parsed(R"({"zeta": 1, /* a comment */ "alpha": [2, 3], "mid": {"x": null}, "zeta": "last"})");
    std::vector<std::string> keys;
    for (const auto &[key, value] : object.Members())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
    ASSERT_NE(object.Find("zeta"), nullptr);
    EXPECT_EQ(object.Find("zeta")->AsString(), "last");
    EXPECT_EQ(object.Find("alpha")->Size(), 2u);
    // A member whose value is null is found and is null; a member that is absent gives a null
    // pointer.
    EXPECT_TRUE(object.Find("mid")->Find("x")->IsNull());
    EXPECT_EQ(object.Find("missing"), nullptr);
    EXPECT_EQ(object.Find("alpha")->Find("x"), nullptr) << "an array has no members";
}

TEST(Json, IntegersFitAnIntOnlyWhenTheyAreWholeAndInRange) {
    struct Case {
        const char *text;
        bool integer;
        std::optional<int> value;
    };
    // The second column tells whether the number is written as an integer, the third whether it
    // also fits 32 bits. 2147483648 is one too large, so it is an integer without an int value.
    // 1.0 and 1e2 are whole in value but written as fractions or powers, so they do not count.
    const Case cases[] = {
        {"2147483647", true, 2147483647},   {"-2147483648", true, -2147483647 - 1},
        {"2147483648", true, std::nullopt}, {"18446744073709551615", true, std::nullopt},
        {"1.0", false, std::nullopt},       {"1e2", false, std::nullopt},
        {"\"3\"", false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Json value = Parsed(c.text);
        EXPECT_EQ(value.IsInteger(), c.integer);
        EXPECT_EQ(value.AsInt(), c.value);
    }
}

TEST(Json, MessagesQuoteAValueAsCompactJsonAndCutALongOneToFortyCharacters) {
    struct Case {
        const char *text;
        const char *quoted;
    };
    const Case cases[] = {
        {"[1, 2]", "[1,2]"},
        {R"("two")", R"("two")"},
        {"1e39", "1e+39"},
        {"3.0", "3.0"},
        {"-5", "-5"},
        {"18446744073709551615", "18446744073709551615"},
        {R"({"a": [true, null], "b": {}})", R"({"a":[true,null],"b":{}})"},
        {R"("say \"hi\"\n")", R"("say \"hi\"\n")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Json value = Parsed(c.text);
        EXPECT_EQ(value.Text(), c.quoted);
        EXPECT_EQ(value.Describe(), c.quoted);
    }
    const Json longArray = Parsed("[1111111111, 2222222222, 3333333333, 4444444444, 5555555555]");
    EXPECT_EQ(longArray.Text(), "[1111111111,2222222222,3333333333,4444444444,5555555555]");
    // The cut keeps 37 characters and adds three dots: the bracket, three numbers of ten digits
    // with their commas, and 444 make 1 + 33 + 3 = 37.
    EXPECT_EQ(longArray.Describe(), "[1111111111,2222222222,3333333333,444...");
}

TEST(Json, SyntaxErrorsNameTheFileAndTheOffendingCharacterCountedFromOne) {
    struct Case {
        const char *text;
        const char *message;
    };
    // When the text ends too early, the position is one past its last character: "[1, 2" has 5
    // characters, so column 6.
    const Case cases[] = {
        {"{\"a\": }", "test.json: line 1, column 7: syntax error"},
        {"{\"a\": 1,\n  \"b\" 2}", "test.json: line 2, column 7: syntax error"},
        {"// a comment\n[1, 2", "test.json: line 2, column 6: syntax error"},
        {"", "test.json: line 1, column 1: syntax error"},
        {"[1] [2]", "test.json: line 1, column 5: syntax error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Result<Json> parsed = ParseJson("test.json", c.text);
        ASSERT_FALSE(parsed);
        // rfind from position 0 tests for a prefix. The parser's own wording after it is left
        // open.
        EXPECT_EQ(parsed.Fault().message.rfind(c.message, 0), 0u) << parsed.Fault().message;
    }
}

// Nesting is counted before the parser or any reader of the tree recurses: brackets in strings and comments do not
// count, and the message names the first bracket too deep.
TEST(Json, NestingUpToTheLimitParsesAndOnePastItIsRefusedWhereItStarts) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const Json deepest = Parsed(nested(kMaxJsonNesting));
    EXPECT_TRUE(deepest.IsArray());
    EXPECT_EQ(deepest.Describe().size(), 40u);
    // The outer object takes one level, so the array inside may use one less than the limit. The
    // escaped quote in the string must not end it, or the brackets after it would count.
    EXPECT_TRUE(Parsed("// [[[[\n{\"a\": \"[[[[\\\"[[\", \"b\": " + nested(kMaxJsonNesting - 1) + "}").IsObject())
        << "brackets in comments and strings are not nesting";

    struct Case {
        const char *name;
        std::string text;
        const char *message;
    };
    // In the unclosed case the second brace in a row is already a syntax error, at column 2. The
    // message names column 257 instead, which shows that depth is checked before the parser runs.
    const Case cases[] = {
        {"one past the limit", nested(kMaxJsonNesting + 1),
         "test.json: line 1, column 257: arrays and objects nested deeper than 256"},
        {"objects count too", std::string(kMaxJsonNesting, '[') + "{\"a\": 1}" + std::string(kMaxJsonNesting, ']'),
         "test.json: line 1, column 257: arrays and objects nested deeper than 256"},
        {"a hostile file 200,000 deep", nested(200000),
         "test.json: line 1, column 257: arrays and objects nested deeper than 256"},
        {"unclosed, after a comment", "/* x */\n" + std::string(300, '{'),
         "test.json: line 2, column 257: arrays and objects nested deeper than 256"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Result<Json> parsed = ParseJson("test.json", c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.Fault().message, c.message);
    }
}

// A 1 MB string or token is never quoted whole: messages quote at most 40 characters of it.
TEST(Json, EveryMessageCutsAQuotedValueShort) {
    const std::string huge(1 << 20, 'a');
    // The string has no closing quote, so the parser's message would carry the whole megabyte if
    // it were not cut.
    Result<Json> unterminated = ParseJson("test.json", "[\"" + huge);
    ASSERT_FALSE(unterminated);
    EXPECT_LT(unterminated.Fault().message.size(), 200u) << unterminated.Fault().message.substr(0, 300);
    Result<Json> badLiteral = ParseJson("test.json", "[" + huge + "]");
    ASSERT_FALSE(badLiteral);
    EXPECT_LT(badLiteral.Fault().message.size(), 200u) << badLiteral.Fault().message.substr(0, 300);
    EXPECT_EQ(Quote(huge), "\"" + std::string(36, 'a') + "...");
    EXPECT_EQ(Quote("Gate"), "\"Gate\"");
    EXPECT_EQ(ShortName(huge), std::string(37, 'a') + "...");
    // Only the quoted part that is too long is cut and loses its closing quote; the words around
    // it and the short quote stay.
    EXPECT_EQ(ShortenQuotes("child \"" + huge + "\" is \"Pivot\""),
              "child \"" + std::string(36, 'a') + "... is \"Pivot\"");
}

} // namespace
