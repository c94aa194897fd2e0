// b. Memory: the growth of a fresh process's private bytes across its first
// switch (and its second), each process the benchmark started again.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct MemoryFigures {
    std::vector<double> first;   // bytes
    std::vector<double> second;  // bytes
    double baseline = 0;         // private bytes before the first switch, median
    std::string field;           // the counter read
};
MemoryFigures measureMemory(int runs);

// The child's side (--memory-child FOLDER): two switches in that folder,
// the three figures printed on one line.
int memoryChild(const std::wstring& folder);

}  // namespace bench
