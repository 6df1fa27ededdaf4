/* A C99 host with nothing else loaded: the header stands alone, the library has all the symbols
 * that it needs, and neither loading it nor tracking starts a thread. */
#include <dirent.h>
#include <dlfcn.h>
#include <stdio.h>

#include "tolvane_object_tracking.h"

static int countThreads(void) {
  int entries = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  while (readdir(tasks)) ++entries;
  closedir(tasks);
  return entries - 2;
}

#define FUNCTION(name) (__extension__(__typeof__(&name)) dlsym(library, #name))

int main(void) {
  enum { kSide = 480 };
  static uint8_t pixels[kSide * kSide];
  const FrameBuffer frame = {QUIL_FORMAT_GRAY, kSide, kSide, {pixels}, {kSide}};
  TrackingRect box = {200, 200, 280, 280};
  QUIL_Handle tracker = NULL;

  const int threads = countThreads();
  void* library = dlopen(LIBRARY_PATH, RTLD_NOW);
  if (!library) return puts(dlerror()), 1;

  for (int i = 0; i < kSide * kSide; ++i)
    pixels[i] = (uint8_t)((i % kSide / 7) * (i / kSide / 9) * 37);
  ResultCode failed = FUNCTION(QUIL_Initial)(NULL, &tracker, kSide, kSide);
  failed |= FUNCTION(QUIL_SetTrackingRegion)(NULL, tracker, box);
  for (int i = 0; i < 5; ++i) failed |= FUNCTION(QUIL_Tracking)(NULL, tracker, &box, &frame);
  const int threadsAfter = countThreads();
  failed |= FUNCTION(QUIL_Uninitial)(NULL, tracker);

  printf("result %d; %d threads before, %d after\n", failed, threads, threadsAfter);
  return failed || threads < 1 || threadsAfter != threads;
}
