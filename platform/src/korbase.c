/*
 * Maps the platform's memory functions onto the C library's and ignores the memory handle, so
 * blocks of every handle share one heap.
 */
#include "korbase.h"

#include <stdlib.h>
#include <string.h>

void* KorMemAlloc(void* memoryHandle, size_t size) {
  (void)memoryHandle;
  return malloc(size);
}

void KorMemFree(void* memoryHandle, void* block) {
  (void)memoryHandle;
  free(block);
}

void KorMemSet(void* block, unsigned char value, size_t size) { memset(block, value, size); }

void KorMemCpy(void* destination, const void* source, size_t size) {
  memcpy(destination, source, size);
}
