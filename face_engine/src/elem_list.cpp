/*
 * Stores elements of equal size in chunks taken from an arena. A push fills the next slot of the
 * last chunk; when that is full, it reuses a freed chunk, else lengthens the last one in place,
 * else carves a new one. Lookups walk the ring of chunks from the first. Clearing moves the ring
 * to the free list, where `count` means bytes until the chunk is linked again.
 */
#include "elem_list.h"

#include <algorithm>

#include "engine_memory.h"
#include "numeric.h"

namespace face_engine {
namespace {

static_assert(sizeof(ElemList) <= kListHeaderBytes);

constexpr int kChunkHeadBytes = roundUp(sizeof(ListChunk), kArenaAlignment);
constexpr int kPreferredChunkStorage = 1024;

// Lengthens the last chunk, if nothing has been carved behind it and there is room.
bool extendLastChunk(ElemList& list) {
  MemArena& arena = *list.arena;
  if (!list.chunkEnd || arena.remaining < list.elemSize) return false;
  const uintptr_t gap = reinterpret_cast<uintptr_t>(arenaNextByte(arena)) -
                        reinterpret_cast<uintptr_t>(list.chunkEnd);
  // A smaller gap is mere padding. If the arena has moved to a block at a lower address, the
  // unsigned difference wraps to a huge value and fails here too.
  if (gap >= kArenaAlignment) return false;

  const char* blockEnd = arenaNextByte(arena) + arena.remaining;
  list.chunkEnd += std::min(arena.remaining / list.elemSize, list.perChunk) * list.elemSize;
  // Rounding down keeps the arena's next byte aligned, whatever the element size.
  arena.remaining = roundDown(static_cast<int>(blockEnd - list.chunkEnd), kArenaAlignment);
  return true;
}

// A chunk whose `count` holds its storage size, as a free one's does. The rest of a block is used
// up when it holds about a third of a chunk.
ListChunk* carveChunk(const ElemList& list, void* memoryHandle) {
  const int remaining = list.arena->remaining;
  const int leastUseful =
      std::max(list.perChunk / 3, 1) * list.elemSize + kChunkHeadBytes + kArenaAlignment;
  int bytes = list.perChunk * list.elemSize + kChunkHeadBytes;
  if (remaining < bytes && remaining >= leastUseful) {
    // Cuts the storage to whole elements: for 24-byte elements, 500 bytes behind the head become
    // 480, room for 20.
    bytes = remaining - (remaining - kChunkHeadBytes) % list.elemSize;
  }

  auto* chunk = static_cast<ListChunk*>(arenaAlloc(list.arena, bytes, memoryHandle));
  if (!chunk) return nullptr;
  chunk->data = reinterpret_cast<char*>(chunk) + kChunkHeadBytes;
  chunk->count = bytes - kChunkHeadBytes;
  return chunk;
}

void linkAtEnd(ElemList& list, ListChunk* chunk) {
  // A first chunk points to itself, so that the general linking below closes a ring of one.
  if (!list.ring) list.ring = chunk->previous = chunk;
  chunk->previous = list.ring->previous;
  chunk->next = list.ring;
  chunk->previous->next = chunk;
  list.ring->previous = chunk;

  list.nextSlot = chunk->data;
  list.chunkEnd = chunk->data + chunk->count;
  chunk->base = list.count;
  // Until here this was the size in bytes, which chunkEnd needed; from now on it counts elements.
  chunk->count = 0;
}

bool makeRoom(ElemList& list, void* memoryHandle) {
  ListChunk* chunk = list.freeChunks;
  if (chunk) {
    list.freeChunks = chunk->next;
  } else {
    if (extendLastChunk(list)) return true;
    chunk = carveChunk(list, memoryHandle);
    if (!chunk) return false;
  }
  linkAtEnd(list, chunk);
  return true;
}

}  // namespace

ElemList* createList(int headerBytes, int elemSize, MemArena* arena, void* memoryHandle) {
  if (!arena || headerBytes < kListHeaderBytes || elemSize <= 0) return nullptr;
  const int chunkRoom = arenaBlockStorage(*arena) - kChunkHeadBytes;
  if (elemSize > chunkRoom) return nullptr;
  auto* list = static_cast<ElemList*>(arenaAlloc(arena, headerBytes, memoryHandle));
  if (!list) return nullptr;

  KorMemSet(list, 0, headerBytes);
  list->elemSize = elemSize;
  // Elements of 24 bytes give 1024 / 24 = 42 to a chunk. The upper bound is at least 1, because
  // larger elements were refused above.
  list->perChunk = limit(kPreferredChunkStorage / elemSize, 1, chunkRoom / elemSize);
  list->arena = arena;
  return list;
}

void* listPush(ElemList* list, const void* element, void* memoryHandle) {
  if (!list) return nullptr;
  // In an empty list both pointers are null, hence equal, so the first push gets its chunk here
  // too.
  if (list->nextSlot == list->chunkEnd && !makeRoom(*list, memoryHandle)) return nullptr;

  char* slot = list->nextSlot;
  if (element) KorMemCpy(slot, element, list->elemSize);
  list->nextSlot += list->elemSize;
  ++list->ring->previous->count;
  ++list->count;
  return slot;
}

void* listAt(const ElemList* list, int index, ListChunk** chunkOut) {
  if (!list) return nullptr;
  // With 5 elements, -1 becomes 4 and 7 becomes 2, while 10 becomes 5 and is refused below.
  if (index < 0) {
    index += list->count;
  } else if (index >= list->count) {
    index -= list->count;
  }
  if (index < 0 || index >= list->count) return nullptr;

  ListChunk* chunk = list->ring;
  while (index >= chunk->base + chunk->count) chunk = chunk->next;
  if (chunkOut) *chunkOut = chunk;
  return chunk->data + (index - chunk->base) * list->elemSize;
}

void listClear(ElemList* list) {
  if (!list || !list->ring) return;

  // From the last chunk back, so that they are reused in their present order. All others are full.
  ListChunk* const last = list->ring->previous;
  ListChunk* chunk = last;
  do {
    // The last chunk may be partly filled, so its size comes from chunkEnd instead of its count.
    chunk->count = chunk == last ? static_cast<int>(list->chunkEnd - chunk->data)
                                 : chunk->count * list->elemSize;
    chunk->next = list->freeChunks;
    list->freeChunks = chunk;
    chunk = chunk->previous;
  } while (chunk != last);

  list->ring = nullptr;
  list->chunkEnd = list->nextSlot = nullptr;
  list->count = 0;
}

}  // namespace face_engine
