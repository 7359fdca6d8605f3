#pragma once

// Constant data the start-up initialiser assembles the pack key from. The
// unit that defines them is generated at build time from the build's key.

#include <cstdint>

extern const uint8_t sealed_pack_table_a[32];
extern const uint8_t sealed_pack_table_b[32];
extern const uint8_t sealed_pack_table_c[32];
extern const uint8_t sealed_pack_multiplier;
// Index maps: P(i) = (coefficient * i + addend) mod 32.
extern const uint8_t sealed_pack_map_b[2];
extern const uint8_t sealed_pack_map_c[2];
