/*
 * Prints outcomes, warnings and lasting progress as styled lines, and other progress as the
 * transient line that progress_done() clears.
 */
#include "vcenter/console_reporter.h"

namespace vcenter {

void ConsoleReporter::show(const Shown& line) {
  if (!line.markup.empty()) console_.styled_values(line.markup, line.values);
}

void ConsoleReporter::outcome(const Outcome& outcome) { show(outcome.line); }

void ConsoleReporter::warning(const Warning& warning) { show(warning.line); }

void ConsoleReporter::progress(const Progress& progress) {
  // A note wins over the line and `lasting`: it is printed as plain text.
  if (!progress.note.empty()) {
    console_.plain(progress.note);
  } else if (!progress.lasting) {
    console_.progress_values(progress.line.markup, progress.line.values);
  } else {
    show(progress.line);
  }
}

void ConsoleReporter::progress_done() { console_.clear_progress(); }

}  // namespace vcenter
