// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace host {
// The editor proposed before the user has chosen one.
QString defaultEditor();
} // namespace host
