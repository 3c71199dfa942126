// The work of the reading fuzz target, shared with the test that replays its corpus and saved crashes.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the bytes by the charset rule, reads them into a link tree and checks what came out: the parsed
// tree is consistent, every link is well formed, the text is valid UTF-8, and reading the same text into a
// folder gives the same subtree. Aborts with a message on the first property that fails.
void FuzzParseAndWalk(const std::uint8_t *Data, std::size_t Size);
