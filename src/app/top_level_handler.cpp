#include "app/top_level_handler.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "base/failure.h"
#include "terminal/interrupt.h"

namespace app {

namespace {

std::string demangled_type(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

// After a hang-up the terminal is gone: nothing more is printed, traces neither.
void trace(std::ostream& out, const std::string& text) {
  if (terminal::hang_up_received()) return;
  out << text;
  out.flush();
}

}  // namespace

std::string failure_trace(const std::exception& failure) {
  std::string trace = "Traceback:\n";
  std::string type;
  if (const auto* f = dynamic_cast<const base::Failure*>(&failure)) {
    type = f->kind();
    const std::source_location& where = f->where();
    trace += "  raised at " + std::string(where.file_name()) + ":" + std::to_string(where.line()) +
             " in " + where.function_name() + "\n";
  } else {
    type = demangled_type(failure);
    trace += "  raised at an unknown place\n";
  }
  trace += type + ": " + base::escape_controls(failure.what()) + "\n";
  return trace;
}

int run_with_top_level_handler(const std::function<void()>& body, terminal::Console& console,
                               std::ostream& trace_out) {
  try {
    try {
      body();
    } catch (const base::Interrupted&) {
      console.styled("<yellow>Operation cancelled by user</yellow>");
    } catch (const std::exception& failure) {
      console.styled("<red>Error: </red><yellow>{}</yellow>", failure.what());
      trace(trace_out, failure_trace(failure));
    } catch (...) {
      console.styled("<red>Error: </red><yellow>{}</yellow>", "unknown failure");
      trace(trace_out, "Traceback:\n  raised at an unknown place\nunknown failure\n");
    }
  } catch (const base::OutputClosed&) {
    // Standard output closed just as the outcome was shown: the run ends quietly.
  }
  return 0;
}

}  // namespace app
