// SPDX-License-Identifier: MIT
#pragma once

#include "platform/OpenFileName.h"
#include "platform/Window.h"

namespace codeCommon {

// Fills record for choosing the editor program and shows the open-file dialog, owned by
// mainWindow. True when a file was chosen; lpstrFile then holds its full path, ended by a NUL.
bool BrowseForEditor(host::OpenFileName &record, host::Window mainWindow);

} // namespace codeCommon
