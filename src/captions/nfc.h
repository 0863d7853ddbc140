// Unicode's composed form (NFC) of a run of letters: canonical
// decomposition, marks put in the order of their combining classes, and
// composition again, from Unicode's own data (turned into tables by the
// build). No GL, no state.
#pragma once

#include <cstddef>
#include <cstdint>

// A code below zero is not a letter (a byte that was not part of a UTF-8
// letter): it stands as it is, as a starter that composes with nothing.

// The canonical combining class of `code` (0 for a starter).
int combiningClass(std::int32_t code);

// Whether the composed form of a text may be worked out in two pieces cut
// just before `code`: it is a starter that never composes with what comes
// before it, and does not come apart into a mark first.
bool startsSegment(std::int32_t code);

// The longest run that composedForm takes (codes past it are left out), and
// the most codes its composed form can have: a code comes apart into 4 at
// most, and some never join again.
constexpr std::size_t kMaxSegment = 64;
constexpr std::size_t kMaxComposed = 4 * kMaxSegment;

// Writes the composed form of the `count` codes at `codes` to `out` (room
// for kMaxComposed) and returns how many it has. Runs cut only where
// startsSegment allows, each composed on its own, give the composed form of
// the whole text.
std::size_t composedForm(const std::int32_t* codes, std::size_t count, std::int32_t* out);
