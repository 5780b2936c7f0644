// The order in which each scan visits its positions: the worked orders of
// every effect and the small sizes where the loops start or end oddly.
// A '*' marks a position off the source's grid; '/' separates phases.

#include "effect_cases.h"

#include <gtest/gtest.h>

namespace varcanza::test {
namespace {

struct OrderCase {
    const char* name;
    EffectRun run;
    std::int32_t w, h;
    const char* expected;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

const OrderCase kOrders[] = {
    // The worked orders.
    {"Sweep_Rows_4x3", Sweep(true), 4, 3,
     "0,0 1,0 2,0 3,0 0,1 1,1 2,1 3,1 0,2 1,2 2,2 3,2 0,3* 1,3* 2,3* 3,3*"},
    {"Sweep_Columns_4x3", Sweep(false), 4, 3,
     "0,0 0,1 0,2 0,3* 1,0 1,1 1,2 1,3* 2,0 2,1 2,2 2,3* 3,0 3,1 3,2 3,3*"},
    {"Interlace3_Rows_3x4", Interlace(3, true), 3, 4,
     "0,0 1,0 2,0 0,3 1,3 2,3 / "
     "0,0 1,0 2,0 0,2 1,2 2,2 0,4* 1,4* 2,4* / "
     "0,0 1,0 2,0 0,1 1,1 2,1 0,2 1,2 2,2 0,3 1,3 2,3 0,4* 1,4* 2,4*"},
    {"Interlace3_Columns_3x4", Interlace(3, false), 3, 4,
     "0,0 0,3 1,0 1,3 2,0 2,3 / "
     "0,0 0,2 0,4* 1,0 1,2 1,4* 2,0 2,2 2,4* / "
     "0,0 0,1 0,2 0,3 0,4* 1,0 1,1 1,2 1,3 1,4* 2,0 2,1 2,2 2,3 2,4*"},
    {"Quadrant_4x4", Quadrant(), 4, 4,
     "0,0 1,0 0,1 1,1 0,2 1,2 / 2,0 2,1 2,2 3,0 3,1 3,2 / "
     "0,2 0,3 0,4* 1,2 1,3 1,4* / 2,2 3,2 2,3 3,3 2,4* 3,4*"},
    {"Quadrant_3x3", Quadrant(), 3, 3,
     "0,0 0,1 / 1,0 1,1 2,0 2,1 / 0,1 0,2 0,3* / 1,1 2,1 1,2 2,2 1,3* 2,3*"},
    {"Curtain_Sides_4x2", Curtain(true), 4, 2,
     "0,2* 4,2* 0,1 4,1* 0,0 4,0* / 1,2* 3,2* 1,1 3,1 1,0 3,0 / 2,2* 2,2* 2,1 2,1 2,0 2,0"},
    {"Curtain_Sides_5x2", Curtain(true), 5, 2,
     "0,2* 4,2* 0,1 4,1 0,0 4,0 / 1,2* 3,2* 1,1 3,1 1,0 3,0 / 2,2* 2,2* 2,1 2,1 2,0 2,0"},
    {"Curtain_Rows_2x4", Curtain(false), 2, 4,
     "2,0* 2,4* 1,0 1,4* 0,0 0,4* / 2,1* 2,3* 1,1 1,3 0,1 0,3 / 2,2* 2,2* 1,2 1,2 0,2 0,2"},
    {"Curtain_Rows_2x5", Curtain(false), 2, 5,
     "2,0* 2,4* 1,0 1,4 0,0 0,4 / 2,1* 2,3* 1,1 1,3 0,1 0,3 / 2,2* 2,2* 1,2 1,2 0,2 0,2"},
    {"Split_5x3", Split(), 5, 3,
     "0,0 1,0 0,1 1,1 0,2 1,2 0,3* 1,3* / 2,3* 3,3* 4,3* 2,2 3,2 4,2 2,1 3,1 4,1 2,0 3,0 4,0"},

    // Sweep: an empty width visits nothing, an empty height only row H,
    // a single column is the same in both orders.
    {"Sweep_Rows_0x3", Sweep(true), 0, 3, ""},
    {"Sweep_Columns_0x3", Sweep(false), 0, 3, ""},
    {"Sweep_Rows_3x0", Sweep(true), 3, 0, "0,0* 1,0* 2,0*"},
    {"Sweep_Columns_3x0", Sweep(false), 3, 0, "0,0* 1,0* 2,0*"},
    {"Sweep_Rows_1x3", Sweep(true), 1, 3, "0,0 0,1 0,2 0,3*"},
    {"Sweep_Columns_1x3", Sweep(false), 1, 3, "0,0 0,1 0,2 0,3*"},
    {"Sweep_Columns_3x1", Sweep(false), 3, 1, "0,0 0,1* 1,0 1,1* 2,0 2,1*"},

    // Interlace: no pass for Passes below 1; a spacing above H visits row 0
    // only, a spacing equal to H rows 0 and H; H = 0 gives W steps a pass.
    {"Interlace0_Rows_3x4", Interlace(0, true), 3, 4, ""},
    {"Interlace-1_Columns_3x4", Interlace(-1, false), 3, 4, ""},
    {"Interlace-32768_Rows_3x4", Interlace(-32768, true), 3, 4, ""},
    {"Interlace5_Rows_2x3", Interlace(5, true), 2, 3,
     "0,0 1,0 / 0,0 1,0 / 0,0 1,0 0,3* 1,3* / 0,0 1,0 0,2 1,2 / 0,0 1,0 0,1 1,1 0,2 1,2 0,3* 1,3*"},
    {"Interlace2_Columns_2x0", Interlace(2, false), 2, 0, "0,0* 1,0* / 0,0* 1,0*"},
    {"Interlace2_Rows_0x3", Interlace(2, true), 0, 3, ""},

    // Quadrant: no column for W = 0; W = 1 is phases 2 and 4 only; H = 0 is
    // 2 x W steps on row H; odd W gives the right side the extra column.
    {"Quadrant_0x3", Quadrant(), 0, 3, ""},
    {"Quadrant_1x3", Quadrant(), 1, 3, "/ 0,0 0,1 / / 0,1 0,2 0,3*"},
    {"Quadrant_3x0", Quadrant(), 3, 0, "0,0* / 1,0* 2,0* / 0,0* / 1,0* 2,0*"},
    {"Quadrant_2x1", Quadrant(), 2, 1, "0,0 / 1,0 / 0,0 0,1* / 1,0 1,1*"},
    {"Quadrant_5x2", Quadrant(), 5, 2,
     "0,0 1,0 0,1 1,1 / 2,0 2,1 3,0 3,1 4,0 4,1 / 0,1 0,2* 1,1 1,2* / 2,1 3,1 4,1 2,2* 3,2* 4,2*"},

    // Curtain: one pass for W = 1 (or H = 1), each pixel twice; W = 2 paints
    // column 0 alone, then column 1 twice; an empty width still steps.
    {"Curtain_Sides_1x2", Curtain(true), 1, 2, "0,2* 0,2* 0,1 0,1 0,0 0,0"},
    {"Curtain_Sides_2x1", Curtain(true), 2, 1, "0,1* 2,1* 0,0 2,0* / 1,1* 1,1* 1,0 1,0"},
    {"Curtain_Sides_0x2", Curtain(true), 0, 2, "0,2* 0,2* 0,1* 0,1* 0,0* 0,0*"},
    {"Curtain_Rows_2x1", Curtain(false), 2, 1, "2,0* 2,0* 1,0 1,0 0,0 0,0"},
    {"Curtain_Rows_2x2", Curtain(false), 2, 2, "2,0* 2,2* 1,0 1,2* 0,0 0,2* / 2,1* 2,1* 1,1 1,1 0,1 0,1"},
    {"Curtain_Rows_3x0", Curtain(false), 3, 0, "3,0* 3,0* 2,0* 2,0* 1,0* 1,0* 0,0* 0,0*"},

    // Split: W = 1 goes all upward; H = 0 visits row H only; even W halves.
    {"Split_0x3", Split(), 0, 3, ""},
    {"Split_1x2", Split(), 1, 2, "/ 0,2* 0,1 0,0"},
    {"Split_3x0", Split(), 3, 0, "0,0* / 1,0* 2,0*"},
    {"Split_4x1", Split(), 4, 1, "0,0 1,0 0,1* 1,1* / 2,1* 3,1* 2,0 3,0"},

    // Dissolve: every pixel once, shuffled from the last place down by
    // mt19937 seeded with the seed, each place drawn without bias (draws
    // below 2^32 mod n drawn again). Worked out apart from the program, from
    // mt19937's published definition. Nothing for an empty side.
    {"Dissolve0_3x2", Dissolve(0), 3, 2, "2,1 0,1 0,0 1,0 1,1 2,0"},
    {"Dissolve1_3x2", Dissolve(1), 3, 2, "0,1 2,1 2,0 0,0 1,1 1,0"},
    {"Dissolve7_3x2", Dissolve(7), 3, 2, "0,0 2,1 1,1 1,0 2,0 0,1"},
    {"Dissolve0_4x3", Dissolve(0), 4, 3, "3,2 0,1 0,0 1,1 2,2 1,0 2,0 1,2 2,1 3,0 3,1 0,2"},
    {"Dissolve0_1x1", Dissolve(0), 1, 1, "0,0"},
    {"Dissolve0_0x3", Dissolve(0), 0, 3, ""},
    {"Dissolve0_3x0", Dissolve(0), 3, 0, ""},

    // Crossfade: every pixel once, row by row, and nothing off the grid.
    {"Crossfade_3x2", Crossfade(), 3, 2, "0,0 1,0 2,0 0,1 1,1 2,1"},
    {"Crossfade_0x3", Crossfade(), 0, 3, ""},
    {"Crossfade_3x0", Crossfade(), 3, 0, ""},
};

class ScanOrder : public ::testing::TestWithParam<OrderCase> {};

// The order depends on the source's size only: a destination of the same
// size, an empty one and a larger one see the same positions.
TEST_P(ScanOrder, VisitsThePositionsInOrder)
{
    const OrderCase& c = GetParam();
    const std::string expected = Normalise(c.expected);
    EXPECT_EQ(Format(Trace(c.run, c.w, c.h), c.w, c.h), expected);
    EXPECT_EQ(Format(Trace(c.run, c.w, c.h, 0, 0), c.w, c.h), expected) << "empty destination";
    EXPECT_EQ(Format(Trace(c.run, c.w, c.h, c.w + 7, c.h + 5), c.w, c.h), expected) << "larger destination";
}

INSTANTIATE_TEST_SUITE_P(Effects, ScanOrder, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = 'm';
                             return name;
                         });

TEST(ScanOrder, InterlaceWithOnePassIsASweep)
{
    for (const bool byRows : {true, false})
        for (std::int32_t w = 0; w <= 4; ++w)
            for (std::int32_t h = 0; h <= 4; ++h) {
                SCOPED_TRACE(testing::Message() << (byRows ? "rows " : "columns ") << w << "x" << h);
                EXPECT_EQ(Format(Trace(Interlace(1, byRows), w, h), w, h), Format(Trace(Sweep(byRows), w, h), w, h));
            }
}

} // namespace
} // namespace varcanza::test
