#pragma once
// --json: the one document that standard output carries, made from what the run's reporter
// recorded and what its last pass came to.
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/args.h"
#include "app/run_record.h"
#include "terminal/console.h"
#include "vcenter/reporter.h"

namespace app {

class JsonDocument {
 public:
  explicit JsonDocument(const Args& args);
  ~JsonDocument();
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  // The reporter for the manager: it shows every line on `console` as usual and records the
  // outcomes and warnings for the document.
  vcenter::Reporter* reporter(terminal::Console& console);
  // Writes the document, ending with a newline.
  void write(std::ostream& out, const RunRecord& record) const;

 private:
  struct Recorder;
  std::optional<std::string> action_;  // as given, for a run that ends before its pass
  bool dry_run_;
  std::unique_ptr<Recorder> recorder_;
};

}  // namespace app
