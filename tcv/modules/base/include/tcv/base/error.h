// How failures are reported. The library throws nothing: an error is recorded in the process-wide
// error state and logged, and a failed assertion is logged and ends the process.
#pragma once

#include <cstdlib>
#include <string_view>

#include <opencv2/core/mat.hpp>

namespace tcv {

enum ErrorCode : int {
  kNoError = 0,
  kUnspecifiedError = -1000,
  kInternalError = -999,
  kNoMemory = -998,
  kBadArgument = -997,
  kNoConvergence = -996,
  kBadHeader = -995,
  kBadOffset = -994,
  kBadSize = -993,
  kBadStep = -992,
  kBadDepth = -991,
  kBadChannelCount = -990,
  kBadDataPointer = -989,
  kBadAlignment = -988,
  kBadCallback = -987,
  kNullPointer = -986,
  kDivisionByZero = -985,
  kInPlaceNotSupported = -984,
  kObjectNotFound = -983,
  kUnmatchedFormats = -982,
  kUnmatchedSizes = -981,
  kOutOfRange = -980,
  kBadFlag = -979,
  kBadMask = -978,
  kNotSupported = -977,
  kUnsupportedFormat = -976,
  kNotImplemented = -975,
  kCorruptedMemory = -974,
  kAssertionFailed = -973,
  kBadInvokeLogic = -972,
  kOperationFailed = -971,
  kNotFound = -970,
  kParsingError = -969,
  kIoError = -968,
  kOpenClInitError = -967,
  kGpuApiError = -966,
  kDoubleNotSupported = -965,
  kOpenGlApiError = -964,
};

constexpr int STR_BUFSZ = 1024;

// A text in a block of the C library's allocator. It holds nothing when that block was refused.
class String {
 public:
  String() = default;
  String(std::string_view text);
  String(const char* text) : String(std::string_view(text)) {}
  String(String&& other) noexcept;
  String& operator=(String&&) = delete;
  ~String() { std::free(data_); }

  unsigned capacity() const { return capacity_; }
  unsigned size() const { return size_; }
  const char* c_str() const { return data_ ? data_ : ""; }
  std::string_view view() const { return {c_str(), size_}; }

 private:
  friend String format(const char* fmt, ...);
  void allocate(unsigned capacity);

  unsigned capacity_ = 0;
  unsigned size_ = 0;
  char* data_ = nullptr;
};

// A printf-style text of at most 1023 characters.
[[gnu::format(printf, 1, 2)]] String format(const char* fmt, ...);

// Makes `code` the pending code, logs it and returns. The message holds at most 1022 characters.
[[gnu::format(printf, 5, 6)]] void error(int code, const char* function, const char* file, int line,
                                         const char* fmt, ...);

// Makes `code` the pending code without logging anything, and returns the one before.
int setErrorCode(int code);

// Returns the pending code and clears it.
int takeErrorCode();

// The text of an unknown code is valid until the next call.
const char* errorString(int code);

// Logs a failed check: its place when constructed, then a line for each operand.
class AssertionReport {
 public:
  AssertionReport(const char* expression, const char* function, const char* file, int line);

  AssertionReport& addValue(const char* name, const cv::Mat& value);
  AssertionReport& addValue(const char* name, const cv::Rect2d& value);
  AssertionReport& addValue(const char* name, cv::Size value);
  AssertionReport& addValue(const char* name, cv::Point value);
  AssertionReport& addValue(const char* name, bool value);
  AssertionReport& addValue(const char* name, int value);
  AssertionReport& addValue(const char* name, unsigned value);
  AssertionReport& addValue(const char* name, const String& value);

 private:
  void printHeader() const;
  AssertionReport& addValueText(const char* name, const String& text);

  const char* expression_;
  const char* function_;
  const char* file_;
  int line_;
  int valueCount_ = 0;
};

}  // namespace tcv

// TCV_ERROR(code, fmt, ...) records an error that the caller's input can cause, and goes on.
#define TCV_ERROR(code, ...) ::tcv::error(code, __func__, __FILE__, __LINE__, __VA_ARGS__)

// TCV_FATAL(code, fmt, ...) records an internal error and ends the process.
#define TCV_FATAL(code, ...) (TCV_ERROR(code, __VA_ARGS__), std::abort())

// TCV_ASSERT(condition) guards what no input can break, in every build. TCV_ASSERT_WITH also prints
// up to four operands.
#define TCV_ASSERT(condition) TCV_CHECK_(condition, #condition, )
#define TCV_ASSERT_WITH(condition, ...) \
  TCV_CHECK_(condition, #condition,     \
             TCV_FIFTH_(__VA_ARGS__, TCV_ADD4_, TCV_ADD3_, TCV_ADD2_, TCV_ADD1_, )(__VA_ARGS__))

#define TCV_CHECK_(condition, text, operands)                                        \
  (__builtin_expect(!!(condition), 1)                                                \
       ? void()                                                                      \
       : (void(::tcv::AssertionReport(text, __func__, __FILE__, __LINE__) operands), \
          std::abort()))
#define TCV_FIFTH_(a, b, c, d, fifth, ...) fifth
#define TCV_ADD1_(a) .addValue(#a, a)
#define TCV_ADD2_(a, b) TCV_ADD1_(a) TCV_ADD1_(b)
#define TCV_ADD3_(a, b, c) TCV_ADD2_(a, b) TCV_ADD1_(c)
#define TCV_ADD4_(a, b, c, d) TCV_ADD3_(a, b, c) TCV_ADD1_(d)
