#include "standings/scan_kernels.h"

#include <array>

#include "standings/scan_loops.h"

namespace updater::scan_kernels {

#if defined(UPDATER_BYTE_SCAN_AVX2)
// In scan_kernels_avx2.cpp, the one file compiled for AVX2.
extern const Kernels kAvx2Kernels;
#endif

namespace {

struct BuiltPath {
  Path path;
  const Kernels* kernels;
};

constexpr std::array kBuilt = {
    BuiltPath{Path::kPlain, &kKernelsOf<byte_masks::PlainOps>},
#if defined(UPDATER_BYTE_SCAN_SSE2)
    BuiltPath{Path::kSse2, &kKernelsOf<byte_masks::Sse2Ops>},
#elif defined(UPDATER_BYTE_SCAN_NEON)
    BuiltPath{Path::kNeon, &kKernelsOf<byte_masks::NeonOps>},
#endif
#if defined(UPDATER_BYTE_SCAN_AVX2)
    BuiltPath{Path::kAvx2, &kAvx2Kernels},
#endif
};

constexpr std::array kBuiltPaths = [] {
  std::array<Path, kBuilt.size()> paths{};
  for (std::size_t i = 0; i < kBuilt.size(); ++i) paths[i] = kBuilt[i].path;
  return paths;
}();

const Kernels* KernelsOf(Path path) {
  for (const BuiltPath& built : kBuilt) {
    if (built.path == path) return built.kernels;
  }
  return nullptr;
}

#if defined(UPDATER_BYTE_SCAN_AVX2)
// Whether the processor has the instructions of a built path; only AVX2 may be missing.
bool ProcessorHas(Path path) {
  if (path != Path::kAvx2) return true;
  // Needed where this runs before the constructors of the runtime.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#else
constexpr bool ProcessorHas(Path) { return true; }
#endif

// Chosen when the program starts.
const Kernels* current = KernelsOf(Widest());

}  // namespace

const char* PathName(Path path) {
  switch (path) {
    case Path::kPlain:
      return "plain";
    case Path::kSse2:
      return "sse2";
    case Path::kNeon:
      return "neon";
    case Path::kAvx2:
      return "avx2";
  }
  return "?";
}

std::span<const Path> BuiltPaths() { return kBuiltPaths; }

bool ProcessorRuns(Path path) { return KernelsOf(path) != nullptr && ProcessorHas(path); }

Path Widest() {
  Path widest = Path::kPlain;
  for (const Path path : kBuiltPaths) {
    if (ProcessorRuns(path)) widest = path;
  }
  return widest;
}

const Kernels& Current() { return *current; }

bool Use(Path path) {
  if (!ProcessorRuns(path)) return false;
  current = KernelsOf(path);
  return true;
}

}  // namespace updater::scan_kernels
