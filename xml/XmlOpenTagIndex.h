#pragma once
// Finds the open tags an end tag may close without walking every open level,
// so that deep nesting followed by many lone end tags stays linear. An end
// tag can only equal a prefix of an open name that ends where the name ends
// or before "=", "[" or "]"; each such prefix is indexed by a hash of its
// (case-folded) units. The callers confirm the candidates with the real
// comparison, innermost first.
#include <cstdint>
#include <unordered_map>
#include <vector>

class XmlOpenTagIndex {
public:
    explicit XmlOpenTagIndex(bool ignoreCase = false) : fold_(ignoreCase) {}

    // Most end tags close the innermost open level, which needs no index:
    // the levels 1 .. innermost enter it only when one does not, each at most
    // once, so the index stays linear without costing the common path.
    // `nameOf(level, name, length)` gives a level's name.
    template <typename NameOf>
    void IndexUpTo(int innermost, NameOf nameOf) {
        for (; indexed_ < innermost; ++indexed_) {
            const wchar_t* name = nullptr;
            int length = 0;
            nameOf(indexed_ + 1, name, length);
            Push(name, length, indexed_ + 1);
        }
    }
    // The innermost level, of that name, is closing.
    void Closing(int level, const wchar_t* name, int nameLength) {
        if (level > indexed_) return;
        Pop(name, nameLength);
        indexed_ = level - 1;
    }
    // The innermost indexed level whose name the token may close and
    // `closes(level)` confirms with the real comparison; 0 when none.
    template <typename Closes>
    int Innermost(const wchar_t* token, int length, Closes closes) const {
        uint64_t h = kSeed;
        for (int i = 0; i < length; ++i) h = Step(h, token[i]);
        auto it = levels_.find(Key(h, length));
        if (it == levels_.end()) return 0;
        for (auto level = it->second.rbegin(); level != it->second.rend(); ++level)
            if (closes(*level)) return *level;
        return 0;
    }

private:
    void Push(const wchar_t* name, int nameLength, int level) {
        ForEachPrefix(name, nameLength, [&](uint64_t key) { levels_[key].push_back(level); });
    }
    // Removes the innermost level of that name (the last pushed).
    void Pop(const wchar_t* name, int nameLength) {
        ForEachPrefix(name, nameLength, [&](uint64_t key) {
            auto it = levels_.find(key);
            if (it == levels_.end()) return;
            it->second.pop_back();
            if (it->second.empty()) levels_.erase(it);
        });
    }

    static constexpr uint64_t kSeed = 1469598103934665603ull;
    uint64_t Step(uint64_t h, wchar_t c) const {
        if (fold_ && c >= L'a' && c <= L'z') c = wchar_t(c - 32);
        return (h ^ uint64_t(c)) * 1099511628211ull;
    }
    static uint64_t Key(uint64_t h, int length) { return h ^ (uint64_t(length) * 0x9E3779B97F4A7C15ull); }
    template <typename F>
    void ForEachPrefix(const wchar_t* name, int nameLength, F visit) const {
        uint64_t h = kSeed;
        for (int i = 0; i < nameLength; ++i) {
            const wchar_t c = name[i];
            if (i > 0 && (c == L'=' || c == L'[' || c == L']')) visit(Key(h, i));
            h = Step(h, c);
        }
        visit(Key(h, nameLength));
    }

    bool fold_;
    int indexed_ = 0;  // levels 1 .. indexed_ are in the index
    std::unordered_map<uint64_t, std::vector<int>> levels_;
};
