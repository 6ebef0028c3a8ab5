#pragma once
// The two loops that the page scan spends most of its time in, once for each
// target that the build has: plain loops, 16-byte compares (SSE2 or NEON) and,
// on x86-64, 32-byte ones (AVX2). When the program starts it takes the widest
// that the processor has; a test or fuzz target can take another.

#include <span>

#include "standings/scan_kernel_types.h"

namespace updater::scan_kernels {

enum class Path { kPlain, kSse2, kNeon, kAvx2 };

// "plain", "sse2", "neon" or "avx2".
const char* PathName(Path path);

// The paths that the build has, narrowest first.
std::span<const Path> BuiltPaths();

// Whether the processor, and the system, which must save its registers, can
// run `path`, one that the build has.
bool ProcessorRuns(Path path);

// The widest path that the processor runs.
Path Widest();

// The kernels in use.
const Kernels& Current();

// Puts the kernels of `path` in use, where the build has them and the
// processor runs them; returns whether it did.
bool Use(Path path);

}  // namespace updater::scan_kernels
