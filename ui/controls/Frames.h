// SPDX-License-Identifier: MIT
#pragma once

// Frames that stay whole at any scale factor: the toolkit's style draws a frame's line through
// the middle of its first pixel, so that at a fractional scale the line can fall on a device pixel
// that the framed view's own area then paints over. Once, before any window is made.
void installFrameStyle();
