// The benchmarks' clock and median: the performance counter, read as seconds,
// milliseconds or microseconds.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

inline double NowSeconds()
{
    static const double perSecond = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / perSecond;
}

inline double NowMs() { return 1e3 * NowSeconds(); }
inline double NowUs() { return 1e6 * NowSeconds(); }

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
