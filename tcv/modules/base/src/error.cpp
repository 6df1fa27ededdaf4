/*
 * Keeps one pending error for the process and turns errors and failed checks into log lines. An
 * error replaces the pending code, stores its message and place, and is then logged. A failed
 * check leaves that state alone: its report logs the place, then each operand as text made by
 * `format`, and the assertion macro ends the process. `format` and `error` themselves assert that
 * their text fits, so an overlong message is fatal too.
 */
#include "tcv/base/error.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <utility>

#include "tcv/base/log.h"

namespace tcv {
namespace {

// `function` and `file` are kept as bare pointers, so callers must pass strings that stay alive,
// as `__func__` and `__FILE__` do.
struct ErrorState {
  int code;
  char message[STR_BUFSZ];
  const char* function;
  const char* file;
  int line;
};

ErrorState state;

// From kUnspecifiedError upwards.
constexpr const char* kErrorTexts[] = {
    "Unspecified error",
    "Internal error",
    "Insufficient memory",
    "Bad argument",
    "Iterations do not converge",
    "Invalid structure header",
    "Image offset is wrong",
    "Incorrect size of input array",
    "Image step is wrong",
    "Input image depth is not supported by function",
    "Bad number of channels",
    "Bad data pointer",
    "Bad alignment",
    "Bad callback function",
    "Null pointer",
    "Division by zero occurred",
    "In-place operation is not supported",
    "Requested object was not found",
    "Formats of input arguments do not match",
    "Sizes of input arguments do not match",
    "One of arguments' values is out of range",
    "Bad flag (parameter or structure field)",
    "Bad type of mask argument",
    "Not supported",
    "Unsupported format or combination of formats",
    "The function/feature is not implemented",
    "Memory block has been corrupted",
    "Assertion failed",
    "Bad invoke logic",
    "Operation failed",
    "Not found",
    "Parsing error",
    "IO error",
    "OpenCL initialization error",
    "GPU API call error",
    "Selected device doesn't support double",
    "OpenGL API call error",
};
// Ties the table's length to the enum: -964 + 1000 + 1 = 37 texts. It can't detect a wrong order,
// so a new code needs its text at the same position.
static_assert(std::size(kErrorTexts) == kOpenGlApiError - kUnspecifiedError + 1);

}  // namespace

String::String(std::string_view text) {
  // Empty text allocates nothing, and `c_str` then supplies "".
  if (text.empty()) return;
  allocate(static_cast<unsigned>(text.size()));
  if (data_) size_ = static_cast<unsigned>(text.copy(data_, capacity_));
}

String::String(String&& other) noexcept
    : capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)),
      data_(std::exchange(other.data_, nullptr)) {}

void String::allocate(unsigned capacity) {
  // The extra byte and the zero fill keep the text terminated, as `copy` adds no terminator. After
  // a refusal the capacity stays 0.
  data_ = static_cast<char*>(std::calloc(capacity + size_t{1}, 1));
  if (data_) capacity_ = capacity;
}

String format(const char* fmt, ...) {
  String text;
  text.allocate(STR_BUFSZ);
  if (!text.data_) return text;

  va_list arguments;
  va_start(arguments, fmt);
  const int n = std::vsnprintf(text.data_, STR_BUFSZ + 1, fmt, arguments);
  va_end(arguments);
  // The buffer could hold 1024 characters, but 1023 is the most accepted. A failure here formats
  // `n` through this same function, which ends at once because a number is short.
  TCV_ASSERT_WITH(n < STR_BUFSZ, n);
  // vsnprintf returns a negative number when it fails, which becomes size 0.
  text.size_ = std::max(n, 0);
  return text;
}

void error(int code, const char* function, const char* file, int line, const char* fmt, ...) {
  // The new code is already in place here. If -997 was pending when -998 arrives, this line
  // reports the clash and -998 stays.
  if (setErrorCode(code) != kNoError) {
    logMessage(kLogError, kLogTag, "Reset the error code before setting new one");
  }

  va_list arguments;
  va_start(arguments, fmt);
  const int n = std::vsnprintf(state.message, STR_BUFSZ, fmt, arguments);
  va_end(arguments);
  // One character stricter than the buffer: 1022 pass, while 1023 would fit but end the process.
  TCV_ASSERT_WITH(n < STR_BUFSZ - 1, n);

  state.function = function;
  state.file = file;
  state.line = line;
  // With kNoError the message and place are still stored, but no error is logged.
  if (code == kNoError) return;
  logMessage(kLogError, kLogTag, "Error: %s (%s)", errorString(code), state.message);
  logMessage(kLogError, kLogTag, "    Failed in %s: %d, %s()", state.file, state.line,
             state.function ? state.function : "unknown_function");
}

int setErrorCode(int code) { return std::exchange(state.code, code); }

int takeErrorCode() { return setErrorCode(kNoError); }

const char* errorString(int code) {
  if (code == kNoError) return "No Error";
  if (code >= kUnspecifiedError && code <= kOpenGlApiError) {
    // kBadArgument gives -997 + 1000 = 3, the fourth text.
    return kErrorTexts[code - kUnspecifiedError];
  }
  // Shared by all calls, hence the short validity. The longest result has 30 characters and a
  // terminator, so it fits.
  static char text[32];
  std::snprintf(text, sizeof text, "Unknown %s code %d", code < 0 ? "error" : "status", code);
  return text;
}

AssertionReport::AssertionReport(const char* expression, const char* function, const char* file,
                                 int line)
    : expression_(expression), function_(function), file_(file), line_(line) {
  // Logged before any operand is formatted, so the place is known even if formatting one of them
  // fails.
  printHeader();
}

void AssertionReport::printHeader() const {
  logMessage(kLogError, kLogTag, "Assert failed in %s: %d, %s()", file_, line_,
             function_ ? function_ : "unknow_function");
  logMessage(kLogError, kLogTag, "Expression: '%s'", expression_);
}

AssertionReport& AssertionReport::addValueText(const char* name, const String& text) {
  // The counter puts the heading before the first operand only; a check without operands prints
  // none.
  if (valueCount_++ == 0) logMessage(kLogError, kLogTag, "Values:");
  logMessage(kLogError, kLogTag, "    %s: %s", name, text.c_str());
  return *this;
}

AssertionReport& AssertionReport::addValue(const char* name, const cv::Mat& value) {
  // Shape only, columns first: 480 rows by 640 columns of CV_8UC3 print as "Mat (640x480x3 D0)".
  return addValueText(
      name, format("Mat (%dx%dx%d D%d)", value.cols, value.rows, value.channels(), value.depth()));
}

AssertionReport& AssertionReport::addValue(const char* name, const cv::Rect2d& value) {
  return addValueText(
      name, format("Rect ((%f, %f), %fx%f)", value.x, value.y, value.width, value.height));
}

AssertionReport& AssertionReport::addValue(const char* name, cv::Size value) {
  return addValueText(name, format("Size (%dx%d)", value.width, value.height));
}

AssertionReport& AssertionReport::addValue(const char* name, cv::Point value) {
  return addValueText(name, format("Point (%d, %d)", value.x, value.y));
}

AssertionReport& AssertionReport::addValue(const char* name, bool value) {
  return addValueText(name, format("%s", value ? "true" : "false"));
}

AssertionReport& AssertionReport::addValue(const char* name, int value) {
  return addValueText(name, format("%d", value));
}

AssertionReport& AssertionReport::addValue(const char* name, unsigned value) {
  return addValueText(name, format("%u", value));
}

AssertionReport& AssertionReport::addValue(const char* name, const String& value) {
  return addValueText(name, format("string (SZ%d, C%d, %s)", static_cast<int>(value.size()),
                                   static_cast<int>(value.capacity()), value.c_str()));
}

}  // namespace tcv
