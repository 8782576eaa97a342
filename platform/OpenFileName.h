// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Window.h"

#include <QString>

#include <cstdint>

namespace host {

// The open-file record handed to GetOpenFileNameA. The fields keep the names and meaning of
// the Windows common dialog's record; texts are the program's own, NULs included.
struct OpenFileName
{
    Window hwndOwner = nullptr;
    QString lpstrFilter; // description, NUL, patterns, NUL, ..., NUL
    std::int32_t nFilterIndex = 0; // 1-based pair of lpstrFilter shown first
    QString lpstrFile; // in: proposed name; out: chosen full path, NUL, rest of buffer
    std::int32_t nMaxFile = 0;
    QString lpstrInitialDir;
    QString lpstrTitle;
    std::uint32_t Flags = 0;
};

inline constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr std::uint32_t OFN_HIDEREADONLY = 0x4;
inline constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x1000;
inline constexpr std::uint32_t OFN_EXPLORER = 0x80000;
inline constexpr std::uint32_t OFN_LONGNAMES = 0x200000;

} // namespace host
