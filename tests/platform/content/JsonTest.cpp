#include "platform/content/Json.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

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
    EXPECT_EQ(longArray.Describe(), "[1111111111,2222222222,3333333333,444...");
}

TEST(Json, SyntaxErrorsNameTheFileAndTheOffendingCharacterCountedFromOne) {
    struct Case {
        const char *text;
        const char *message;
    };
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
        EXPECT_EQ(parsed.Fault().message.rfind(c.message, 0), 0u) << parsed.Fault().message;
    }
}

TEST(Json, AHostileFileNestedVeryDeepParsesAndIsTakenApartWithoutOverflowingTheStack) {
    constexpr std::size_t kDepth = 200000;
    const std::string text = std::string(kDepth, '[') + std::string(kDepth, ']');
    Json value = Parsed(text);
    EXPECT_TRUE(value.IsArray());
    EXPECT_EQ(value.Describe().size(), 40u);
    value = Parsed("[]");
    EXPECT_TRUE(value.Empty());
}

} // namespace
