// SPDX-License-Identifier: MIT
#pragma once

class QObject;

namespace host {

// A window of the program as the layers without widgets pass it on: the owner of a box, a
// dialog or a document opened for it. Only the desktop's host looks inside.
using Window = QObject *;

} // namespace host
