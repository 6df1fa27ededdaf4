// A list of equal elements in chunks carved from an arena. Elements never move, and a list that is
// emptied keeps its chunks, so refilling it allocates nothing. It lives as long as its arena.
#pragma once

#include "mem_arena.h"

namespace face_engine {

struct ListChunk {
  ListChunk* previous;
  ListChunk* next;
  int base;   // elements in the chunks before this one
  int count;  // elements; for a chunk in `freeChunks`, the bytes of its storage
  char* data;
};

struct ElemList {
  int count;
  int elemSize;
  char* chunkEnd;  // of the last chunk's storage
  char* nextSlot;
  int perChunk;    // elements that a new chunk is made for
  int rangeFirst;  // the elements [rangeFirst, rangeEnd) are those that become network input
  int rangeEnd;
  MemArena* arena;
  ListChunk* freeChunks;  // linked through `next`
  ListChunk* ring;        // the first chunk in use; its `previous` is the last
};

constexpr int kListHeaderBytes = 64;

// An empty list in a piece of `headerBytes` (at least kListHeaderBytes) of the arena, or null.
ElemList* createList(int headerBytes, int elemSize, MemArena* arena, void* memoryHandle);

// Appends a slot and copies `element`, if any, into it. Returns the slot, or null without memory.
void* listPush(ElemList* list, const void* element, void* memoryHandle);

// An index in [-count, 2 x count) wraps into the list; any other gives null.
void* listAt(const ElemList* list, int index, ListChunk** chunkOut = nullptr);

void listClear(ElemList* list);

}  // namespace face_engine
