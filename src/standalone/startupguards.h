// What the launcher does around Qt so that the help, the lists and every message work whatever
// the process was started with: closed standard descriptors, no display or one that cannot be
// opened, a reader that went away, an output that cannot be written. Each step says what it found
// instead of keeping it in a global; the launcher passes that on to where it counts.
#pragma once

namespace tessarix::startup {

// What the application object will be shown on.
enum class Display {
    Usable,       // a display that answered (or one the launcher cannot judge), or a platform the user chose
    Absent,       // neither DISPLAY nor WAYLAND_DISPLAY: started on the offscreen platform
    Unreachable,  // named, but nothing answers there: started on the offscreen platform
};

// Gives each closed standard descriptor a stand-in, so that the first files the process opens
// do not take its place. Must run first.
void occupyClosedStandardDescriptors();

// A reader that went away makes a write fail with EPIPE instead of ending the process.
void ignoreBrokenPipes();

// Finds out, before the application object needs it, whether the display can be opened; when it
// cannot, the application starts on the offscreen platform. argv is the unparsed command line.
Display prepareDisplay(int count, char** argv);

// Windows are scaled for the screen only when the user asks, on Qt 6 as on Qt 5. Must run before
// the application object is built.
void keepQt5ScalingDefaults();

// Icons drawn at the screen's scale, not blown up from their unscaled size (Qt 6 always does
// this). Must run before the application object is built.
void drawIconsAtScreenScale();

// The message that refuses a window on this display, or null when a window may open.
const char* windowRefusal(Display display);

// Ends the process after the help or the lists: with status when the standard output took all of
// it, else with 2 (and a message, unless the reader went away).
[[noreturn]] void exitAfterOutput(int status);

}  // namespace tessarix::startup
