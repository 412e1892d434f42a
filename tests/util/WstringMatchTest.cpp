/*
 * Checks two wildcard matchers that differ in `?`: Wstring_WildcardMatch wants exactly one
 * character, Wstring_PatternMatch one or none. They also take their arguments in opposite order,
 * text first in the former and pattern first in the latter. Tables fix the rules, then every short
 * pattern over a small alphabet is compared with two plain backtracking matchers kept here as the
 * reference. A last test runs costly patterns on a second thread with a time limit.
 */
#include "string/WstringHelper.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

namespace {

struct MatchCase {
    const wchar_t* pattern;
    const wchar_t* text;
    int expected;
};

TEST(WstringWildcardMatch, StarAnyRunQuestionExactlyOne)
{
    // `*ab*ab` needs two separate runs of `ab`, so the text `ab` alone fails.
    const MatchCase cases[] = {
        {L"a*c", L"abc", 1},          {L"a?c", L"abc", 1},           {L"*", L"abc", 1},
        {L"a?c", L"ac", 0},           {L"*", L"", 1},                {L"", L"", 1},
        {L"?", L"", 0},               {L"", L"a", 0},                {L"a**c", L"abc", 1},
        {L"abc*", L"abc", 1},         {L"abc?", L"abc", 0},          {L"abc?", L"abcd", 1},
        {L"*.txt", L"x.txt", 1},      {L"*.txt", L"x.txt.bak", 0},   {L"a*bcd", L"abcbcd", 1},
        {L"m*iss*ppi", L"mississippi", 1}, {L"m*iss*ppix", L"mississippi", 0},
        {L"*ab*ab", L"ab", 0},        {L"*ab*ab", L"xabyab", 1},     {L"*?", L"", 0},
        {L"ABC", L"abc", 0},          {L"a*C", L"abc", 0},           {L"*b*", L"B", 0},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(c.expected, Wstring_WildcardMatch(c.text, c.pattern)) << "pattern " << c.pattern << " text " << c.text;
}

TEST(WstringPatternMatch, StarAnyRunQuestionOneOrNone)
{
    const MatchCase cases[] = {
        {L"a?c", L"ac", 1},     {L"a?c", L"abc", 1},    {L"a?c", L"abbc", 0},  {L"*.txt", L"x.txt", 1},
        {L"??", L"", 1},        {L"", L"", 1},          {L"", L"a", 0},        {L"*", L"", 1},
        {L"?", L"ab", 0},       {L"??", L"ab", 1},      {L"??", L"abc", 0},    {L"a?", L"a", 1},
        {L"*x?y", L"axzy", 1},  {L"*x?y", L"axzzy", 0}, {L"*x?y", L"axy", 1},  {L"a*b?c", L"axxbc", 1},
        {L"*ab", L"aab", 1},    {L"?*?", L"x", 1},      {L"*?a", L"", 0},      {L"ABC", L"abc", 0},
        {L"*.TXT", L"x.txt", 0},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(c.expected, Wstring_PatternMatch(c.pattern, c.text)) << "pattern " << c.pattern << " text " << c.text;
}

TEST(WstringMatch, NullTextsCountAsEmpty)
{
    EXPECT_EQ(1, Wstring_WildcardMatch(nullptr, L"*"));
    EXPECT_EQ(1, Wstring_WildcardMatch(nullptr, nullptr));
    EXPECT_EQ(0, Wstring_WildcardMatch(L"a", nullptr));
    EXPECT_EQ(1, Wstring_PatternMatch(L"?*", nullptr));
    EXPECT_EQ(0, Wstring_PatternMatch(nullptr, L"a"));
    EXPECT_EQ(1, Wstring_PatternMatch(nullptr, nullptr));
}

// The matchers' rules as first written, one backtracking step at a time:
// exponential, but exact on small inputs.
int WildcardOnePass(const wchar_t* text, const wchar_t* wild)
{
    // mp is the pattern just after the latest star, cp the next text position to retry from.
    const wchar_t* mp = nullptr;
    const wchar_t* cp = nullptr;
    // Before the first star nothing can be retried, so a mismatch is final. If text is left after
    // this loop, `*wild` is a star, and the next loop therefore sets mp and cp before its retry
    // branch can use them.
    while (*text && *wild != L'*') {
        if (*wild != *text && *wild != L'?') return 0;
        ++wild;
        ++text;
    }
    while (*text) {
        if (*wild == L'*') {
            if (!*++wild) return 1;
            mp = wild;
            cp = text + 1;
        } else if (*wild == *text || *wild == L'?') {
            ++wild;
            ++text;
        } else {
            // Lets the star swallow one more character. With `a*bcd` on `abcbcd`, `bcd` is tried
            // at index 1, fails at the second `b`, is tried at 2 and then fits at 3.
            wild = mp;
            text = cp++;
        }
    }
    while (*wild == L'*') ++wild;
    return *wild == 0;
}

int PatternRecursive(const wchar_t* p, const wchar_t* t)
{
    for (;;) {
        // At the end of the text, leftover `*` and `?` may stand for nothing; leftover text is a
        // mismatch.
        if (!*t || !*p) {
            if (*t) return 0;
            while (*p == L'*' || *p == L'?') ++p;
            return *p == 0;
        }
        if (*p == L'?') {
            // Tries `?` as nothing first; if that fails, the steps below let it take one
            // character.
            if (PatternRecursive(p + 1, t)) return 1;
        } else if (*p == L'*') {
            break;
        } else if (*p != *t) {
            return 0;
        }
        ++p;
        ++t;
    }
    while (*p == L'*' || *p == L'?') ++p;
    if (!*p) return 1;
    // The rest now begins with an ordinary character, so the empty tail need not be tried.
    for (; *t; ++t)
        if (PatternRecursive(p, t)) return 1;
    return 0;
}

// Every word over the alphabet up to the given length.
std::vector<std::wstring> Words(const std::wstring& alphabet, size_t maxLength)
{
    std::vector<std::wstring> words{L""};
    // The vector grows while it is walked, so it is indexed afresh each time; a kept reference
    // could dangle after push_back.
    for (size_t from = 0; from < words.size(); ++from)
        if (words[from].size() < maxLength)
            for (wchar_t c : alphabet) words.push_back(words[from] + c);
    return words;
}

TEST(WstringMatch, AgreeWithBacktrackingRulesOnEverySmallInput)
{
    // This gives 1 + 4 + 16 + 64 + 256 + 1024 = 1365 patterns, each tried on 127 texts.
    const std::vector<std::wstring> patterns = Words(L"ab*?", 5);
    const std::vector<std::wstring> texts = Words(L"ab", 6);
    int wildcardDiffer = 0, patternDiffer = 0, matches = 0;
    for (const std::wstring& p : patterns)
        for (const std::wstring& t : texts) {
            const int wildcard = Wstring_WildcardMatch(t.c_str(), p.c_str());
            const int pattern = Wstring_PatternMatch(p.c_str(), t.c_str());
            matches += wildcard + pattern;
            // The counter takes in every difference, but only the first five are reported.
            if (wildcard != WildcardOnePass(t.c_str(), p.c_str()) && wildcardDiffer++ < 5)
                ADD_FAILURE() << "wildcard pattern " << p << " text " << t;
            if (pattern != PatternRecursive(p.c_str(), t.c_str()) && patternDiffer++ < 5)
                ADD_FAILURE() << "pattern " << p << " text " << t;
        }
    EXPECT_EQ(0, wildcardDiffer);
    EXPECT_EQ(0, patternDiffer);
    EXPECT_GT(matches, 10000); // the inputs are not all trivial misses
}

// Runs `work` on a thread of its own; a matcher that backtracks without bound
// is stopped and reported instead of hanging the suite.
DWORD WINAPI RunWork(void* work)
{
    (*static_cast<std::function<void()>*>(work))();
    return 0;
}

bool FinishesWithin(DWORD milliseconds, std::function<void()> work)
{
    HANDLE thread = CreateThread(nullptr, 0, RunWork, &work, 0, nullptr);
    if (!thread) return false;
    const bool finished = WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
    // The thread uses `work` and its captures, which live in frames about to return, so it may not
    // be left running.
    if (!finished) TerminateThread(thread, 1);
    CloseHandle(thread);
    return finished;
}

TEST(WstringMatch, HostilePatternsFinishQuickly)
{
    const std::wstring forty(40, L'?');
    const std::wstring as40(40, L'a');
    const std::wstring as5000(5000, L'a');
    std::wstring starry;
    for (int i = 0; i < 30; ++i) starry += L"*a";
    starry += L"*b";
    // An entry still at -1 shows which call did not finish, since the checks below run even after
    // a time-out.
    int results[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_TRUE(FinishesWithin(20000, [&] {
        // Forty `?` that may each be present or not would give plain recursion an exponential
        // number of ways to fail on the missing `b`.
        results[0] = Wstring_PatternMatch((forty + L"b").c_str(), as40.c_str());
        results[1] = Wstring_PatternMatch(forty.c_str(), as40.c_str());
        results[2] = Wstring_PatternMatch(starry.c_str(), as5000.c_str());
        results[3] = Wstring_WildcardMatch(as5000.c_str(), starry.c_str());
        results[4] = Wstring_PatternMatch(starry.c_str(), (as5000 + L"b").c_str());
        results[5] = Wstring_WildcardMatch((as5000 + L"b").c_str(), starry.c_str());
    }));
    EXPECT_EQ(0, results[0]);
    EXPECT_EQ(1, results[1]);
    EXPECT_EQ(0, results[2]);
    EXPECT_EQ(0, results[3]);
    EXPECT_EQ(1, results[4]);
    EXPECT_EQ(1, results[5]);
}

} // namespace
