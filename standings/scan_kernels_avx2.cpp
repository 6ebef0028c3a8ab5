// The kernels with 32-byte compares. Only the templates that they are written
// with (scan_loops.h, byte_masks.h) are compiled for AVX2 here: every other
// header is included first, so that no inline function that the rest of the
// program may call is compiled for AVX2 in this file.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "standings/chunk_ops.h"
#include "standings/scan_kernel_types.h"
#include "text/line_breaks.h"

#if defined(UPDATER_BYTE_SCAN_AVX2)

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "standings/scan_loops.h"

namespace updater::scan_kernels {

extern const Kernels kAvx2Kernels;
constinit const Kernels kAvx2Kernels = kKernelsOf<byte_masks::Avx2Ops>;

}  // namespace updater::scan_kernels

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
