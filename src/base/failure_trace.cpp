/*
 * Puts together the trace text: a heading, the place, then type and message. A dynamic cast
 * decides whether the exception supplies its own kind and source location or its type name has to
 * come from run-time type information.
 */
#include "base/failure_trace.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "base/failure.h"
#include "base/text.h"

namespace base {
namespace {

std::string demangled_type(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  // __cxa_demangle returns a buffer from malloc, so it must be released with free, not delete. If
  // demangling fails, the mangled name is used.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace

std::string failure_trace(const std::exception& failure) {
  std::string trace = "Traceback:\n";
  std::string type;
  if (const auto* f = dynamic_cast<const Failure*>(&failure)) {
    type = f->kind();
    const std::source_location& where = f->where();
    trace += "  raised at " + std::string(where.file_name()) + ":" + std::to_string(where.line()) +
             " in " + where.function_name() + "\n";
  } else {
    type = demangled_type(failure);
    trace += "  raised at an unknown place\n";
  }
  trace += type + ": " + escape_controls(failure.what()) + "\n";
  return trace;
}

}  // namespace base
