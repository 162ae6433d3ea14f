// The one exception type of the system and the raisers that write before they throw.
#pragma once
#include <atomic>
#include <exception>
#include <memory>
#include <string>

#include "baselib/runtime/textlocator.h"

// Kinds: 1 internal failure or fatal event, 2 system error, 100 script error at a
// position, 101 stop request, 107 interrupt request, 255 abort at next traced call.
// Copies share their texts.
class rt_exception : public std::exception {
 public:
  rt_exception() = default;
  explicit rt_exception(int kind);
  rt_exception(const char* message, int kind);
  rt_exception(const char* message, const char* traceback, int kind);

  int kind = 0;
  int error_number = 0;

  const char* text() const { return text_ ? text_->c_str() : nullptr; }
  const char* traceback() const { return traceback_ ? traceback_->c_str() : nullptr; }
  const textlocator* location() const { return location_.get(); }
  const char* what() const noexcept override { return text_ ? text_->c_str() : "rt_exception"; }

  void set_text(std::string t) { text_ = std::make_shared<const std::string>(std::move(t)); }
  void set_traceback(std::string t) { traceback_ = std::make_shared<const std::string>(std::move(t)); }
  void set_location(const textlocator& loc) { location_ = std::make_shared<const textlocator>(loc); }
  // Empties the slot (kind 0, no texts), as a worker's or the pool's slot after use.
  void clear() { *this = rt_exception(); }

 private:
  std::shared_ptr<const std::string> text_;
  std::shared_ptr<const std::string> traceback_;
  std::shared_ptr<const textlocator> location_;
};

[[noreturn]] void raise_trap(const char* message);
[[noreturn]] void raise_uncle(const char* message);
[[noreturn]] void length_error(int a, int b, const char* where);
[[noreturn]] void index_error(int index, int bound, const char* where = nullptr);
void require_gui_thread(const char* name);
int poll_interrupt(std::atomic<int>* word);

// Text of the current errno and the errno itself.
const char* errno_text();
int last_errno();

// printf into a std::string, without a size limit to overrun.
std::string format_text(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
