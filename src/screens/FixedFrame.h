// Telling the window manager that a form's window has a fixed size: no
// resize handles, no maximise. One small unit for the platforms' ways.
#pragma once

class QWidget;

namespace Screens {

// Keeps the window's frame fixed each time its window is made. On X11 Qt
// offers resizing in the window's Motif hints whatever its size: they are
// set to moving and closing, with a border, a title and the window menu.
// Elsewhere the fixed size and the window flags (PrepareForm) say it.
void KeepFrameFixed(QWidget* window);

} // namespace Screens
