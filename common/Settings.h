// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdint>

// What every part that keeps settings shares: the application they are kept under and how a
// stored code is read.
namespace common {

inline const QString kSettingsApp = QStringLiteral("Trawlix");

// A stored code: a decimal whole number in the 16-bit signed range, else the default.
std::int16_t codeFromSetting(const QString &text, std::int16_t defaultCode);

} // namespace common
