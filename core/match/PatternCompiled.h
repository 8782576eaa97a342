// SPDX-License-Identifier: MIT
#pragma once

#include "core/match/Pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

// PCRE2's side of a pattern. Internal to trawlix_match.
namespace textmatch {

struct Pattern::Compiled
{
    ~Compiled();

    pcre2_code *code = nullptr; // matched from any thread: PCRE2 keeps no state in it
    bool jit = false; // compiled to machine code as well
};

// The backtracking steps one search may take before its line is searched again without them.
inline constexpr std::uint32_t kMatchLimit = 1'000'000;

} // namespace textmatch
