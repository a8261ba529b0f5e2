// The lists of the boxes after the walk: the first records, and how many more there were.

#include <ZuntUninst/UninstallNotices.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Paths(std::size_t count)
{
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i)
        paths.push_back("C:\\windows\\f" + std::to_string(i) + ".exe");
    return paths;
}

TEST(UninstallNotices, ListsTenAndCountsTheRest)
{
    struct Case {
        std::size_t records;
        const char* tail; // what follows the tenth line (or the last one)
    } cases[] = {
        {1, ""},
        {10, ""},
        {11, "외 1개는 보이지 않았습니다.\n"},
        {2500, "외 2490개는 보이지 않았습니다.\n"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> paths = Paths(c.records);
        std::string expected = kForeignText;
        for (std::size_t i = 0; i < paths.size() && i < kNoticeLinesShown; ++i)
            expected += paths[i] + "\n";
        expected += c.tail;
        EXPECT_EQ(PathList(kForeignText, paths), expected) << c.records << " records";
    }
}

} // namespace
