// Names and addresses the tool shows about itself.
#pragma once

namespace Product {
inline constexpr const char* Name = "RIDArovi Manager";
// The maker's web site: opened from the about box and named in the
// connection-failed message as the place to get the user manual.
inline constexpr const char* MakerWebAddress = "http://www.dizudi.com";
// The installed program's data folder below PREFIX/share (user guide).
inline constexpr const char* DataFolder = "ridarovi-manager";
}  // namespace Product
