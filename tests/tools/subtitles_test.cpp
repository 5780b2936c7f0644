// Subtitles read from SubRip and WebVTT text: the cues, their times and
// words, and every mistake named by its line.

#include "subtitles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace varcanza {

// How a cue is named when a test fails.
void PrintTo(const SubtitleCue& cue, std::ostream* out)
{
    *out << cue.startMs << "-" << cue.endMs << " line " << cue.line << " '" << cue.text << "'";
}

} // namespace varcanza

using namespace varcanza::render;

namespace {

// One case that must parse: name labels it, text is the input and cues the expected result, listed
// in start order. Each cue is written as {start ms, end ms, text, line}, where line is the 1-based
// line of its times, as 6 for the second cue of the first case.
struct Good {
    const char* name;
    std::string text;
    std::vector<SubtitleCue> cues; // times, text and line
};

// Prints only the case's name, so a failure names the case instead of dumping its whole input.
void PrintTo(const Good& good, std::ostream* out) { *out << good.name; }

class GoodSubtitles : public testing::TestWithParam<Good> {};

TEST_P(GoodSubtitles, Read)
{
    const Subtitles read = ParseSubtitles(GetParam().text);
    // An empty error is how a successful read is told apart from a failed one.
    EXPECT_EQ(read.error, "");
    // Compares the whole vector, so a cue too many, a cue missing or a wrong order fails as well.
    EXPECT_EQ(read.cues, GetParam().cues);
}

// Times are read as h:m:s,ms, so 00:01:02,003 gives 60000 + 2000 + 3 = 62003 and 01:00:00,000
// gives 3600000. WebVTT may leave out the hours, so 00:01.000 is 1000.
INSTANTIATE_TEST_SUITE_P(
    Subtitles, GoodSubtitles,
    testing::Values(
        Good{"SubRip", "1\n00:00:01,500 --> 00:00:04,000\nCiao\n\n2\n00:01:02,003 --> 01:00:00,000\nDue\nrighe\n",
             {{1500, 4000, "Ciao", 2}, {62003, 3600000, "Due\nrighe", 6}}},
        Good{"SubRip with a byte-order mark, CRLF, spaces and no last line end",
             "\xEF\xBB\xBF\r\n1\r\n 00:00:00,000  -->  00:00:00,001 \r\nÈ già l'alba  \r\n\r\n\r\n",
             {{0, 1, "È già l'alba", 3}}},
        Good{"SubRip's markup left out", "1\n00:00:01,000 --> 00:00:02,000\n{\\an8}<i>Sul</i> <font color=\"red\">lago</font> a < b\n",
             {{1000, 2000, "Sul lago a < b", 2}}},
        Good{"SubRip in the wrong order, sorted; a '.' for the ','",
             "2\n00:00:05.000 --> 00:00:06.000\nDopo\n\n1\n00:00:01,000 --> 00:00:02,000\nPrima\n",
             {{1000, 2000, "Prima", 6}, {5000, 6000, "Dopo", 2}}},
        Good{"WebVTT", "WEBVTT - a title\n\nNOTE a comment\nover two lines\n\nSTYLE\n::cue { color: red }\n\n"
                       "intro\n00:01.000 --> 00:02.500 line:0 align:start\n<v Anna>Ciao</v> &amp; &lt;3 &#233;\n\n"
                       "01:00:00.000 --> 01:00:01.000\nFine\n",
             {{1000, 2500, "Ciao & <3 é", 10}, {3600000, 3601000, "Fine", 13}}},
        Good{"WebVTT's empty cue shows nothing", "WEBVTT\n\n00:01.000 --> 00:02.000\n\n00:03.000 --> 00:04.000\nSì\n",
             {{3000, 4000, "Sì", 5}}}),
    [](const testing::TestParamInfo<Good>& info) {
        // Test names may hold only letters, digits and underscores, so each other character
        // becomes '_', as "SubRip's markup left out" into SubRip_s_markup_left_out. The cast to
        // unsigned char keeps isalnum defined for bytes above 127.
        std::string name;
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// One case that must fail: error is the start of the expected message, not all of it.
struct Bad {
    const char* name;
    std::string text;
    std::string error;
};

void PrintTo(const Bad& bad, std::ostream* out) { *out << bad.name; }

class BadSubtitles : public testing::TestWithParam<Bad> {};

TEST_P(BadSubtitles, NamedByLine)
{
    const Subtitles read = ParseSubtitles(GetParam().text);
    // A failed read keeps none of the cues read before the mistake.
    EXPECT_TRUE(read.cues.empty());
    EXPECT_EQ(read.error.substr(0, GetParam().error.size()), GetParam().error) << read.error;
}

INSTANTIATE_TEST_SUITE_P(
    Subtitles, BadSubtitles,
    testing::Values(
        Bad{"empty", "", "no subtitles in it"},
        Bad{"WebVTT without cues", "WEBVTT\n\nNOTE nothing\n", "no cues in it"},
        Bad{"not a number", "uno\n00:00:01,000 --> 00:00:02,000\nx\n", "line 1: expected a cue's number or its times"},
        Bad{"a number alone", "\n\n7", "line 3: a cue's number without its times"},
        Bad{"no arrow", "1\n00:00:01,000 00:00:02,000\nx\n", "line 2: bad times '00:00:01,000 00:00:02,000'"},
        Bad{"minutes past 59", "1\n00:60:01,000 --> 00:61:02,000\nx\n", "line 2: bad times"},
        Bad{"two digits of milliseconds", "1\n00:00:01,00 --> 00:00:02,000\nx\n", "line 2: bad times"},
        Bad{"SubRip without hours", "1\n00:01,000 --> 00:02,000\nx\n", "line 2: bad times"},
        Bad{"WebVTT's comma", "WEBVTT\n\n00:01,000 --> 00:02,000\nx\n", "line 3: bad times"},
        Bad{"something glued to the end", "1\n00:00:01,000 --> 00:00:02,000x\nx\n", "line 2: bad times"},
        Bad{"ends before it starts", "1\n00:00:02,000 --> 00:00:01,000\nx\n", "line 2: the cue ends at or before its start"},
        Bad{"ends as it starts", "1\n00:00:02,000 --> 00:00:02,000\nx\n", "line 2: the cue ends at or before its start"},
        Bad{"past a day", "1\n24:00:00,001 --> 24:00:01,000\nx\n", "line 2: bad times"},
        Bad{"no text", "1\n00:00:01,000 --> 00:00:02,000\n\n", "line 2: a cue without text"},
        Bad{"only markup", "1\n00:00:01,000 --> 00:00:02,000\n<i></i>\n", "line 2: a cue without text"},
        Bad{"Latin-1", "1\n00:00:01,000 --> 00:00:02,000\nperch\xE9\n", "line 3: not UTF-8"},
        Bad{"an overlong form", "1\n00:00:01,000 --> 00:00:02,000\n\xC0\xAF\n", "line 3: not UTF-8"},
        Bad{"a surrogate", "1\n00:00:01,000 --> 00:00:02,000\n\xED\xA0\x80\n", "line 3: not UTF-8"},
        Bad{"cut short", "1\n00:00:01,000 --> 00:00:02,000\n\xE2\x82", "line 3: not UTF-8"},
        Bad{"a NUL", std::string("1\n00:00:01,000 --> 00:00:02,000\nx\0y\n", 36), "line 3: a NUL byte"}),
    [](const testing::TestParamInfo<Bad>& info) {
        std::string name;
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

} // namespace
