#include "WstringHelper.h"
#include "WstringText.h"

#include <algorithm>

// Patterns come from settings, so matching must not backtrack without bound:
// both matchers walk the text once and keep the set of pattern positions that
// the text read so far can have reached, O(pattern x text) in all.
static int MatchPattern(const wchar_t* pattern, const wchar_t* text, bool questionMayBeEmpty)
{
    const std::wstring p = TextOrEmpty(pattern);
    const size_t m = p.size();
    std::vector<char> now(m + 1, 0), next(m + 1, 0);
    // '*' and a '?' that may match nothing let a position pass on to the next.
    const auto passEmpty = [&](std::vector<char>& reached) {
        for (size_t j = 0; j < m; ++j)
            if (reached[j] && (p[j] == L'*' || (questionMayBeEmpty && p[j] == L'?'))) reached[j + 1] = 1;
    };
    now[0] = 1;
    passEmpty(now);
    for (const wchar_t* t = TextOrEmpty(text); *t; ++t) {
        std::fill(next.begin(), next.end(), 0);
        bool alive = false;
        for (size_t j = 0; j < m; ++j) {
            if (!now[j]) continue;
            if (p[j] == L'*') {
                next[j] = alive = true;
            } else if (p[j] == L'?' || p[j] == *t) {
                next[j + 1] = alive = true;
            }
        }
        if (!alive) return 0;
        passEmpty(next);
        now.swap(next);
    }
    return now[m] ? 1 : 0;
}

int Wstring_WildcardMatch(const wchar_t* text, const wchar_t* pattern) { return MatchPattern(pattern, text, false); }

int Wstring_PatternMatch(const wchar_t* pattern, const wchar_t* text) { return MatchPattern(pattern, text, true); }
