// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace codeCommon {

// The text shown for a failure code of a shell open; empty for a code without one.
QString ShellErrorText(int code);
// Tells the user why a shell open failed; a code of 32 or more is a success and shows nothing.
void ShowShellError(int code);

} // namespace codeCommon
