// The work of the writing fuzz target, shared with the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Builds a link tree from the bytes (folders, links and bare nodes with hostile text), writes the link file
// and the tree script, and checks them: the file's bytes are Windows-1252 that read back as the same folders
// and links, and every string literal of the script holds exactly its caption, title or address. Aborts
// with a message on the first property that fails.
void FuzzWriteAndRead(const std::uint8_t *Data, std::size_t Size);
