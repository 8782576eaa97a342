#pragma once

#include <QString>

#include <cstdint>

// File access by path. Lengths and positions are 64-bit.
namespace host {

// True when a directory search for the exact path finds it, hidden files included.
bool fileExists(const QString &path);
// Length in bytes of the file at path, -1 when it cannot be measured.
std::int64_t fileLength(const QString &path);

} // namespace host
