#pragma once

namespace vlk::platform {

// Starts loading FFmpeg's libraries on a thread of their own, once, and returns at once: the audio
// engine does it as it starts, so that the first file opened need not wait for them. A call into
// FFmpeg meanwhile waits for that loading.
void PreloadFFmpeg();

// Returns once FFmpeg's libraries are loaded: loads them here, or waits for the preload loading them.
void LoadFFmpeg();

} // namespace vlk::platform
