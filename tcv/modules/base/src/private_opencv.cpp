// What the archives of the private OpenCV call and the library provides itself. This file is linked
// ahead of every archive, so that the definitions here are taken in place of the archives' own.
#include <cstddef>

#include "tcv/base/error.h"

// BLAS and LAPACK let their user replace the handler of bad arguments. BLAS's own cannot be linked
// into a shared library. LAPACK's writes through the part of the Fortran runtime that cannot be
// either, and then ends the process as if it had succeeded.
extern "C" void cblas_xerbla(int argument, const char* routine, const char* /*format*/, ...) {
  TCV_FATAL(tcv::kInternalError, "Bad argument %d of %s", argument, routine);
}

extern "C" void xerbla_(const char* routine, const int* argument, size_t routineLength) {
  TCV_FATAL(tcv::kInternalError, "Bad argument %d of %.*s", *argument,
            static_cast<int>(routineLength), routine);
}

// OpenCV's OpenGL interop is reached only through an array that holds an OpenGL buffer, or through
// an OpenCL context made from OpenGL's, neither of which the library makes. Should it be reached,
// there is no current context and no function to find, and OpenCV throws.
using GlFunction = void (*)();
extern "C" GlFunction glXGetProcAddressARB(const unsigned char* /*name*/) { return nullptr; }
extern "C" void* glXGetCurrentContext() { return nullptr; }
extern "C" void* glXGetCurrentDisplay() { return nullptr; }
