#pragma once
// The renderer's copy of an asset (GL buffers, a GL texture). Assets hold it so that it is freed with
// them; the CPU data stays authoritative and is re-uploaded when the asset's version changes.
#include <cstdint>
#include <memory>

namespace engine {

struct GpuResource {
  virtual ~GpuResource() = default;
};

struct GpuSlot {
  std::unique_ptr<GpuResource> resource;
  std::uint64_t uploadedVersion = 0;  // asset version the resource was made from
};

}  // namespace engine
