/*
 * Builds the text of the boxes shown after the walk: a heading, at most kNoticeLinesShown paths,
 * and a count of the rest.
 */
#include "UninstallNotices.h"

#include <cstdio>

const char kKeptText[] = "다음 파일은 지우지 못해 설치 정보에 남겨 두었습니다.\n다음에 준트 스내버를 제거할 때 "
                         "한 번 더 지웁니다.\n\n";
const char kForeignText[] = "다음 설치 정보는 준트 스내버 설치 폴더 밖의 파일을 가리켜 준트 스내버의 것이 아닙니다.\n"
                            "그 파일은 지우지도 실행하지도 않았습니다.\n\n";
const char kUnreadableText[] = "다음 설치 정보는 파일 이름에 읽을 수 없는 글자가 있어 파일 경로로 읽을 수 없습니다.\n"
                               "그 파일은 지우지도 실행하지도 않았습니다.\n\n";

namespace {

constexpr char kMoreFormat[] = "외 %zu개는 보이지 않았습니다.\n";

} // namespace

std::string PathList(const char* heading, const std::vector<std::string>& paths)
{
    std::string text = heading;
    // With 2500 paths, ten lines are written and the tail reports 2490; with ten or fewer paths,
    // there is no tail.
    for (std::size_t i = 0; i < paths.size() && i < kNoticeLinesShown; ++i)
        text += paths[i] + "\n";
    if (paths.size() > kNoticeLinesShown) {
        // snprintf cuts the formatted tail to 64 bytes rather than writing past the buffer.
        char more[64];
        std::snprintf(more, sizeof more, kMoreFormat, paths.size() - kNoticeLinesShown);
        text += more;
    }
    return text;
}
