/*
 * Hands out memory by moving a mark through the current block and takes a new block when the rest
 * is too short. What was left of the old block then stays unused. Single pieces are not given
 * back: the chain of blocks, linked from the first, exists so that the whole arena can be freed at
 * once.
 */
#include "mem_arena.h"

#include "engine_memory.h"
#include "numeric.h"

namespace face_engine {

MemArena* createArena(int blockSize, void* memoryHandle) {
  // Rounding a larger size up would overflow an int.
  if (blockSize > INT_MAX - kArenaAlignment) return nullptr;
  auto* arena = allocZeroed<MemArena>(memoryHandle);
  if (!arena) return nullptr;
  arena->blockSize = blockSize < 1 ? kDefaultArenaBlockSize : roundUp(blockSize, kArenaAlignment);
  return arena;
}

void* arenaAlloc(MemArena* arena, int bytes, void* memoryHandle) {
  // A piece larger than an empty block is refused here, so one new block is enough for any other.
  if (!arena || bytes < 0 || bytes > arenaBlockStorage(*arena)) return nullptr;
  const bool fits = arena->currentBlock && arena->remaining >= bytes;
  if (!fits && arenaGrow(arena, memoryHandle) == 0) return nullptr;

  char* piece = arenaNextByte(*arena);
  // Rounding down keeps the next piece aligned: 5 bytes out of 8048 leave 8040, not 8043.
  arena->remaining = roundDown(arena->remaining - bytes, kArenaAlignment);
  return piece;
}

int arenaGrow(MemArena* arena, void* memoryHandle) {
  if (arenaBlockStorage(*arena) <= 0) return 0;
  auto* block = static_cast<ArenaBlock*>(KorMemAlloc(memoryHandle, arena->blockSize));
  if (!block) return 0;

  *block = {arena->currentBlock, nullptr};
  (arena->currentBlock ? arena->currentBlock->next : arena->firstBlock) = block;
  arena->currentBlock = block;
  arena->remaining = arenaBlockStorage(*arena);
  return arena->remaining;
}

void destroyArena(MemArena** arena, void* memoryHandle) {
  if (!arena || !*arena) return;
  for (ArenaBlock* block = (*arena)->firstBlock; block;) {
    ArenaBlock* next = block->next;
    KorMemFree(memoryHandle, block);
    block = next;
  }
  KorMemFree(memoryHandle, *arena);
  *arena = nullptr;
}

}  // namespace face_engine
