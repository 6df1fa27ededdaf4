// An arena: small pieces carved from a chain of equal blocks, and all released together.
#pragma once

namespace face_engine {

constexpr int kArenaAlignment = 8;  // of every piece, and of its size
constexpr int kDefaultArenaBlockSize = 8064;

// The head of a block; its storage follows.
struct ArenaBlock {
  ArenaBlock* previous;
  ArenaBlock* next;
};

struct MemArena {
  ArenaBlock* firstBlock;
  ArenaBlock* currentBlock;
  int blockSize;  // bytes, head included
  int remaining;  // bytes free at the end of the current block
};

// The largest piece that the arena can give.
inline int arenaBlockStorage(const MemArena& arena) {
  return arena.blockSize - static_cast<int>(sizeof(ArenaBlock));
}

// Where the next piece would start. The arena must have a block.
inline char* arenaNextByte(const MemArena& arena) {
  return reinterpret_cast<char*>(arena.currentBlock) + arena.blockSize - arena.remaining;
}

// An arena without a block yet, or null. A size below 1 asks for the default.
MemArena* createArena(int blockSize, void* memoryHandle);

// Null for a null arena, for more than a block holds, or without memory.
void* arenaAlloc(MemArena* arena, int bytes, void* memoryHandle);

// Starts a new block. Returns its free bytes, or 0 without memory.
int arenaGrow(MemArena* arena, void* memoryHandle);

// Releases the arena, if any, and all that was carved from it, and leaves `*arena` null.
void destroyArena(MemArena** arena, void* memoryHandle);

}  // namespace face_engine
