// The large buffers a save of a screen-sized picture needs, made ahead of the first
// save: the 24-bit form the GIF assignment turns a shared held image into, the GIF
// frame's indices, the JPEG stream and the JPEG encoder's own rows. Writing memory
// the process has never written costs far more than writing it again, so this is
// paid once, at the first capture, and every save then finds its buffers ready.
#pragma once

namespace pixalune {

// Nothing happens when buffers of that size are ready already.
void reserveSaveBuffers(int screenWidth, int screenHeight);

// Gives back to the system the buffers kept for the next save or paste (save
// buffers, waiting picture blocks, the clipboard PNG's rows and stream): a program
// that sits in the tray all day should not hold several screens' worth of memory
// it is not using. Pictures in use keep their pixels. The next capture makes the
// save buffers ready again.
void releaseSaveBuffers();

}  // namespace pixalune
