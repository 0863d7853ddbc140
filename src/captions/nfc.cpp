#include "captions/nfc.h"

#include <algorithm>
#include <iterator>

namespace {

struct ClassEntry {
    std::int32_t code;
    int combiningClass;
};

struct DecompositionEntry {
    std::int32_t code;
    std::int32_t first, second;  // second 0: a single code
};

struct CompositionEntry {
    std::int32_t first, second;
    std::int32_t composed;
};

#include "nfc_data.inc"

// Hangul syllables: leading consonant, vowel and trailing consonant by arithmetic.
constexpr std::int32_t kSyllableBase = 0xAC00;
constexpr std::int32_t kLeadBase = 0x1100;
constexpr std::int32_t kVowelBase = 0x1161;
constexpr std::int32_t kTrailBase = 0x11A7;
constexpr std::int32_t kLeads = 19;
constexpr std::int32_t kVowels = 21;
constexpr std::int32_t kTrails = 28;
constexpr std::int32_t kSyllables = kLeads * kVowels * kTrails;

bool isSyllable(std::int32_t c) { return c >= kSyllableBase && c < kSyllableBase + kSyllables; }

template <typename Entry, std::size_t N, typename Key>
const Entry* find(const Entry (&table)[N], Key key, bool (*less)(const Entry&, Key), bool (*same)(const Entry&, Key)) {
    const Entry* at = std::lower_bound(table, table + N, key, less);
    return at != table + N && same(*at, key) ? at : nullptr;
}

const DecompositionEntry* decompositionOf(std::int32_t code) {
    return find(
        kDecompositions, code, +[](const DecompositionEntry& e, std::int32_t k) { return e.code < k; },
        +[](const DecompositionEntry& e, std::int32_t k) { return e.code == k; });
}

struct Pair {
    std::int32_t first, second;
};

std::int32_t composePair(std::int32_t first, std::int32_t second) {
    // Hangul: a leading consonant and a vowel, or a syllable without a trailing consonant and one.
    if (first >= kLeadBase && first < kLeadBase + kLeads && second >= kVowelBase && second < kVowelBase + kVowels)
        return kSyllableBase + ((first - kLeadBase) * kVowels + (second - kVowelBase)) * kTrails;
    if (isSyllable(first) && (first - kSyllableBase) % kTrails == 0 && second > kTrailBase &&
        second < kTrailBase + kTrails)
        return first + (second - kTrailBase);
    const CompositionEntry* e = find(
        kCompositions, Pair{first, second},
        +[](const CompositionEntry& a, Pair k) { return a.first < k.first || (a.first == k.first && a.second < k.second); },
        +[](const CompositionEntry& a, Pair k) { return a.first == k.first && a.second == k.second; });
    return e ? e->composed : 0;
}

// Appends the full canonical decomposition of `code` to out[count..], up to `room`.
void decompose(std::int32_t code, std::int32_t* out, std::size_t& count, std::size_t room) {
    if (isSyllable(code)) {
        const std::int32_t s = code - kSyllableBase;
        const std::int32_t parts[3] = {kLeadBase + s / (kVowels * kTrails), kVowelBase + (s % (kVowels * kTrails)) / kTrails,
                                       kTrailBase + s % kTrails};
        for (int k = 0; k < (parts[2] == kTrailBase ? 2 : 3); ++k)
            if (count < room) out[count++] = parts[k];
        return;
    }
    const DecompositionEntry* e = decompositionOf(code);
    if (e == nullptr) {
        if (count < room) out[count++] = code;
        return;
    }
    decompose(e->first, out, count, room);
    if (e->second != 0) decompose(e->second, out, count, room);
}

}  // namespace

int combiningClass(std::int32_t code) {
    const ClassEntry* e = find(
        kClasses, code, +[](const ClassEntry& a, std::int32_t k) { return a.code < k; },
        +[](const ClassEntry& a, std::int32_t k) { return a.code == k; });
    return e ? e->combiningClass : 0;
}

bool startsSegment(std::int32_t code) {
    if (code < 0x300) return true;  // ASCII, Latin-1 and a byte that is no letter: all plain starters
    if (combiningClass(code) != 0) return false;
    if (code >= kVowelBase && code < kTrailBase + kTrails) return false;  // Hangul vowels and trailing consonants
    return !std::binary_search(std::begin(kJoiningStarters), std::end(kJoiningStarters), code);
}

std::size_t composedForm(const std::int32_t* codes, std::size_t count, std::int32_t* d) {
    // Decomposed: no code comes apart into more than 4 (Hangul 3, the
    // longest in the tables 4); beyond kMaxSegment codes the rest is left out.
    std::size_t n = 0;
    for (std::size_t k = 0; k < count && k < kMaxSegment; ++k) decompose(codes[k], d, n, kMaxComposed);
    // Marks in the order of their classes, a stable insertion sort within each run of marks.
    for (std::size_t k = 1; k < n; ++k) {
        const int c = combiningClass(d[k]);
        if (c == 0) continue;
        for (std::size_t j = k; j > 0; --j) {
            const int before = combiningClass(d[j - 1]);
            if (before == 0 || before <= c) break;
            std::swap(d[j - 1], d[j]);
        }
    }
    // Composed, in place: each code joins the last starter unless something between them blocks it.
    std::size_t out = 0;
    std::size_t starter = 0;
    bool haveStarter = false;
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t c = d[k];
        const int cc = combiningClass(c);
        if (haveStarter) {
            const bool adjacent = out - 1 == starter;
            const int before = combiningClass(d[out - 1]);
            if (adjacent || (before != 0 && before < cc)) {
                const std::int32_t joined = composePair(d[starter], c);
                if (joined != 0) {
                    d[starter] = joined;
                    continue;
                }
            }
        }
        if (cc == 0) {
            starter = out;
            haveStarter = true;
        }
        d[out++] = c;
    }
    return out;
}
