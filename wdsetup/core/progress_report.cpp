#include "progress_report.h"

#include "common/shared_log.h"

namespace wdsetup {

void ReportProgress(const ProgressReport& report, std::string_view text, ULONG percent) {
  if (!report.logFile.empty()) common::WriteLogLine(report.logFile, "", text, common::kLogLineTimeout);
  if (report.sink.progress) report.sink.progress(std::string(text) + "\n", percent);
}

void ReportFinished(const ProgressReport& report) {
  if (report.sink.finished) report.sink.finished();
}

void ReportStopped(const ProgressReport& report) {
  if (report.sink.stopped) report.sink.stopped();
}

}  // namespace wdsetup
