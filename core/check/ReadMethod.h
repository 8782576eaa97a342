// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace core {

// What becomes of a file with an end-of-file mark before its end, as the setting stores it. A
// code outside these, from a settings file edited by hand, is kept and acts as Ascii.
enum class ReadMethod : std::int16_t { Ascii = 0, Binary = 1, Ask = 2 };

} // namespace core
