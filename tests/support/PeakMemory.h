#pragma once

// How far this process's resident peak rose over a stretch of work, in kilobytes. The kernel's
// peak is reset where the stretch starts (clear_refs), so what earlier tests of the same program
// took does not hide what this one takes.

#include <fstream>
#include <string>

namespace testsupport {

class PeakMemory {
public:
    PeakMemory()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = Field("VmRSS:");
    }

    long GrownKilobytes() const { return Field("VmHWM:") - start_; }

private:
    static long Field(const std::string& name)
    {
        std::ifstream status("/proc/self/status");
        std::string word;
        while (status >> word)
            if (word == name) {
                long kilobytes = 0;
                status >> kilobytes;
                return kilobytes;
            }
        return 0;
    }

    long start_ = 0;
};

} // namespace testsupport
