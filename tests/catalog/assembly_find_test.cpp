/*
 * Tests FindAssemblies, which searches the AssyTable2 view for a typed phrase and returns the ids
 * of matching assemblies.
 */
#include "catalog/assembly_find.h"

#include "assembly_fixture.h"

namespace costrel::catalog::test {
namespace {

class AssemblyFindTest : public AssemblyFixture {
protected:
    AssemblyFindTest()
    {
        // Assembly 1 matches by description only, 2 by code only, and 5 by both yet must come back
        // once. Assembly 3 would match but is removed, and 4 matches neither word.
        addAssembly(1, "RUN-A", "2IN STEEL PIPE RUN");
        addAssembly(2, "PIPE-2IN", "Short piece");
        addAssembly(3, "PIPE 2IN", "2in pipe, removed", true);
        addAssembly(4, "VALVE", "Gate valve");
        addAssembly(5, "2IN PIPE", "pipe 2in both match");
    }
};

TEST_F(AssemblyFindTest, EveryWordInTheDescriptionOrCodeCountsEachLiveAssemblyOnce)
{
    const std::vector<data::RecordId> found = FindAssemblies(data.AssyTable2, "pipe 2in");
    // Matching ignores case, and the ids come back as 1, 2, 5.
    EXPECT_EQ(found, (std::vector<data::RecordId>{1, 2, 5}));
}

TEST_F(AssemblyFindTest, PhrasesOfFewerThanTwoCharactersFindNothing)
{
    // Blank and one-letter phrases give no result, even with spaces around the letter.
    for (const char* phrase : {"p", " p ", "", "  "})
        EXPECT_TRUE(FindAssemblies(data.AssyTable2, phrase).empty()) << phrase;
    EXPECT_EQ(FindAssemblies(data.AssyTable2, "gate VALVE"), (std::vector<data::RecordId>{4}));
    EXPECT_TRUE(FindAssemblies(data.AssyTable2, "copper").empty());
}

} // namespace
} // namespace costrel::catalog::test
