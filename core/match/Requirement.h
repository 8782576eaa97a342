// SPDX-License-Identifier: MIT
#pragma once

#include "core/match/MatchOptions.h"
#include "core/match/Prefilter.h"

#include <memory>
#include <string_view>

// What every match of a keyword under its options holds, read off the keyword: for a text
// keyword its characters as the letter-case rule takes them, for a regular expression what its
// syntax makes certain. Internal to trawlix_match.
namespace textmatch::detail {

// The prefilter of a keyword matched by lines; null where nothing is known that would pass over
// most of a text (a regular expression whose syntax is not read here among them).
std::unique_ptr<const Prefilter> prefilterOf(std::string_view keywordUtf8,
                                             const MatchOptions &options);

// The characters outside ASCII that PCRE2's caseless matching takes for an ASCII letter: the
// Kelvin sign for k, the long s for s.
inline constexpr char32_t kCaselessKelvin = 0x212A;
inline constexpr char32_t kCaselessLongS = 0x17F;

} // namespace textmatch::detail
