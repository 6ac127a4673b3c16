// How the loop's reading ahead cuts a large text into pieces: for the engine's own sources and
// its tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace zanvel::detail {

// A place inside one piece: the readers keep where each token begins and ends this way.
using PieceOffset = std::uint32_t;

// Pieces are cut about this many bytes apart, each just behind a character a reading may
// restart after.
inline constexpr std::size_t kPieceBytes = 32 * 1024;
// How far past a cut point a restart is looked for. Where there is none (a long number, say),
// the loop reads the rest of the text alone, as it does a text too short to read ahead.
inline constexpr std::size_t kRestartSearch = 64 * 1024;
// So that no piece is longer, and no place inside one wraps.
inline constexpr std::size_t kLongestPiece = kPieceBytes + kRestartSearch;
static_assert(kLongestPiece <= std::numeric_limits<PieceOffset>::max());

struct PieceCuts {
  // From 0 to the text's size: piece i is [bounds[i], bounds[i + 1]).
  std::vector<std::size_t> bounds;
  // The last piece is not read ahead: no restart was found behind its start.
  bool restAlone = false;
};

// The pieces of a joined text, or (`lines`) of lines with their CR and LF bytes, which are
// then not there for the cutting: the pieces' texts without them, joined, are the whole.
PieceCuts CutPieces(std::string_view text, bool lines = false);

}  // namespace zanvel::detail
