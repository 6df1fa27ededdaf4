/* The memory functions of the platform's base library, libkorbase.so. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma GCC visibility push(default)

/* A block of at least `size` bytes, or null. What a memory handle means is the platform's affair;
 * it may be null. */
void* KorMemAlloc(void* memoryHandle, size_t size);

/* Releases a block that KorMemAlloc gave for the same handle. */
void KorMemFree(void* memoryHandle, void* block);

void KorMemSet(void* block, unsigned char value, size_t size);
void KorMemCpy(void* destination, const void* source, size_t size);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif
