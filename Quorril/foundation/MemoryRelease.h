#pragma once

namespace quorril {

// Hands memory the program has freed back to the system. glibc keeps freed
// blocks inside its heap unless they lie at its top, so a large cache let go
// in the middle of the heap would otherwise stay resident.
void releaseFreedMemory();

} // namespace quorril
