#pragma once

namespace quorril {

// Hands memory the program has freed back to the system. glibc keeps freed
// blocks inside its heap unless they lie at its top, so a large cache let go
// in the middle of the heap would otherwise stay resident.
void releaseFreedMemory();

// Makes every thread allocate from the heap the main thread uses, instead of
// one heap per thread. The program's worker tasks are few and short, and what
// they make (decoded artwork, drawn poses) is kept and freed by the main
// thread; in a heap of their own, those blocks could only be reused by the
// same thread, and the top of such a heap is not given back by
// releaseFreedMemory(). Call before the first thread starts.
void shareOneHeap();

} // namespace quorril
