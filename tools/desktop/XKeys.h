#pragma once

// The virtual key that an X key stroke stands for, for the keys that go into the session as key
// strokes rather than as text: keys without text, and letters and digits under Control or Alt
// (shortcuts). 0 for every other key, whose text goes in as characters.

namespace desktop_show {

int VirtualKeyOf(unsigned long keysym, unsigned int modifiers);

} // namespace desktop_show
