// The catalogue as front ends read it: effects by name, options by name
// (either setting of a switch), and an effect with options written as text.

#include "catalogue.h"
#include "demonstration.h"

#include <gtest/gtest.h>

namespace varcanza {
namespace {

TEST(Catalogue, NamesTheSevenEffects)
{
    // EffectNames joins the catalogue's names with ", " in catalogue order, and the unknown-effect
    // message in the parse cases quotes the start of the same list.
    EXPECT_EQ(EffectNames(), "sweep, interlace, quadrant, curtain, split, dissolve, crossfade");
    // FindEffect must return the catalogue's own entry, compared by address, not an equal copy.
    for (const EffectInfo& effect : Catalogue)
        EXPECT_EQ(FindEffect(effect.name), &effect);
    EXPECT_EQ(FindEffect("demo"), nullptr);
    // Lookup matches case exactly, so a capitalised name finds nothing.
    EXPECT_EQ(FindEffect("Sweep"), nullptr);
}

TEST(Catalogue, DefaultsAndSwitchSettings)
{
    EffectSettings interlace(EffectId::Interlace);
    EXPECT_EQ(interlace.Value("passes"), 5);
    EXPECT_EQ(interlace.Value("by-rows"), 1);
    EXPECT_EQ(interlace.Value("by-columns"), 0);
    // by-rows and by-columns are the two sides of one switch, so setting one clears the other; Set
    // returns false when it accepts a value and true when it refuses it.
    EXPECT_FALSE(interlace.Set("by-columns", 1));
    EXPECT_EQ(interlace.Value("by-rows"), 0);
    // A refused Set leaves the settings as they were: passes still describes as 5, and an option
    // the effect lacks has no value at all.
    EXPECT_TRUE(interlace.Set("passes", 40000));
    EXPECT_TRUE(interlace.Set("from-sides", 1));
    EXPECT_EQ(interlace.Value("from-sides"), std::nullopt);
    // Describe writes the name, then each option as --name=value, and a switch only by the side
    // that is set; an effect with no options is its bare name.
    EXPECT_EQ(interlace.Describe(), "interlace --passes=5 --by-columns");
    EXPECT_EQ(EffectSettings(EffectId::Quadrant).Describe(), "quadrant");
}

TEST(Catalogue, ParsesEffectsWithOptions)
{
    struct Case {
        const char* text;
        const char* described; // nullptr: refused, with `error` in the message
        const char* error;
    };
    // Errors are matched as substrings, so only the quoted part of a message is fixed. A switch
    // takes false or 0 for its other side and refuses 2; seed accepts up to 2147483647 but not -1.
    const Case cases[] = {
        {"sweep", "sweep --by-rows", ""},
        {"sweep,by-columns", "sweep --by-columns", ""},
        {"sweep,by-rows=false", "sweep --by-columns", ""},
        {"interlace,passes=3,by-columns", "interlace --passes=3 --by-columns", ""},
        {"interlace,by-rows=0,passes=-2", "interlace --passes=-2 --by-columns", ""},
        {"curtain,from-top-bottom", "curtain --from-top-bottom", ""},
        {"split", "split", ""},
        {"dissolve", "dissolve --seed=0", ""},
        {"dissolve,seed=2147483647", "dissolve --seed=2147483647", ""},
        {"crossfade", "crossfade", ""},
        {"dissolve,seed=-1", nullptr, "out of range"},
        {"crossfade,seed=1", nullptr, "crossfade has no option 'seed'"},
        {"fizz", nullptr, "unknown effect 'fizz'; expected sweep, interlace"},
        {"", nullptr, "unknown effect ''"},
        {"sweep,passes=3", nullptr, "sweep has no option 'passes'"},
        {"quadrant,by-rows", nullptr, "quadrant has no option 'by-rows'"},
        {"interlace,passes", nullptr, "passes needs a value"},
        {"interlace,passes=40000", nullptr, "out of range"},
        {"interlace,passes=3x", nullptr, "bad value '3x'"},
        {"sweep,by-rows=2", nullptr, "out of range"},
        {"sweep,", nullptr, "has no option ''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedEffect parsed = ParseEffect(c.text);
        if (c.described) {
            // ASSERT ends the whole test at the first refused case, so Describe is never called on
            // an empty result.
            ASSERT_TRUE(parsed.settings) << parsed.error;
            EXPECT_EQ(parsed.settings->Describe(), c.described);
        } else {
            EXPECT_FALSE(parsed.settings);
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        }
    }
}

TEST(Catalogue, SaysWhichOptionsTheTextGave)
{
    struct Case {
        const char* text;
        // One slot per option of the effect: a switch takes one slot whichever side the text
        // names, and unused slots stay false.
        std::array<bool, MaxEffectOptions> given;
    };
    for (const Case& c : {Case{"interlace", {false, false}}, Case{"interlace,by-columns", {false, true}},
                          Case{"interlace,passes=3,by-rows", {true, true}}, Case{"dissolve", {false, false}},
                          Case{"dissolve,seed=0", {true, false}}}) {
        SCOPED_TRACE(c.text);
        const ParsedEffect parsed = ParseEffect(c.text);
        ASSERT_TRUE(parsed.settings) << parsed.error;
        EXPECT_EQ(parsed.given, c.given);
    }
}

TEST(Catalogue, TheDemonstrationsRuns)
{
    std::vector<std::string> runs;
    // Each run keeps its effect's defaults except the switch, so both interlaces describe
    // passes=5.
    for (const EffectSettings& run : DemonstrationEffects)
        runs.push_back(run.Describe());
    EXPECT_EQ(runs, (std::vector<std::string>{"curtain --from-sides", "curtain --from-top-bottom", "quadrant",
                                               "interlace --passes=5 --by-rows", "interlace --passes=5 --by-columns",
                                               "sweep --by-rows", "sweep --by-columns"}));
}

} // namespace
} // namespace varcanza
