#pragma once

// Keeps the control that Tab (or Shift+Tab) focuses in view. A scrolled screen (the worktree
// detail, the settings, the review sheet) holds controls below or above what it shows; when the
// keyboard moves the focus onto one, each scrolling area around it moves just far enough that the
// whole control (with room for its focus ring) is shown, its top first when it is taller than the
// area. A click, which focuses what the user already sees, moves nothing.
namespace TabFocusInView {

// Installs the filter on the running application once; later calls do nothing.
void install();

} // namespace TabFocusInView
