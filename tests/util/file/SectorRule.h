#pragma once
// Wine lets a handle opened with FILE_FLAG_NO_BUFFERING move its pointer
// anywhere and transfer any length from any address; Windows refuses all that
// with ERROR_INVALID_PARAMETER unless position, length and memory are sector
// multiples. While a SectorRule lives, this process's own calls to the system
// go through it (its import table is patched): on unbuffered handles it
// records every pointer move (a position query included, as the system
// moves the pointer to where it stands), transfer and size cut, refuses those
// that break the rule as Windows would, and answers the sector-size queries
// with its own sector. Each break is a test failure when it ends.
#include <windows.h>

#include <string>
#include <vector>

struct UnbufferedCall {
    enum Kind { Move, Read, Write, Cut } kind;
    unsigned long long offset; // the position moved to, transferred at, or the size cut to
    unsigned long long length; // transfers only
    uintptr_t address;         // transfers only
    bool broke;                // against the sector rule, so refused
};

class SectorRule {
public:
    explicit SectorRule(unsigned int sector = 4096);
    ~SectorRule();
    SectorRule(const SectorRule&) = delete;
    SectorRule& operator=(const SectorRule&) = delete;

    std::vector<UnbufferedCall> Calls() const;
    size_t Count(UnbufferedCall::Kind kind) const;
    // The breaks so far as text, one a line; empty when none.
    std::string Breaks() const;
    // Forgets the calls so far; their breaks still count.
    void Clear();
};
