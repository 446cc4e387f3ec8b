// The progress lines an operation reports, caught the way the progress
// window takes them: from the queue that ReportProgress posts into.
#pragma once

#include <string>
#include <vector>

#include "engine/progress.h"

namespace wddesk::test {

class ReportedLines {
 public:
  ReportedLines() { SetProgressWindow(&queue_); }
  ~ReportedLines() { SetProgressWindow(nullptr); }
  ReportedLines(const ReportedLines&) = delete;
  ReportedLines& operator=(const ReportedLines&) = delete;

  // Every line reported so far, without the "\n" each carries.
  const std::vector<std::string>& Lines() {
    for (ProgressMessage& message : queue_.TakeAll()) {
      if (message.message != WM_PROGRESS_TEXT) continue;
      if (!message.text.empty() && message.text.back() == '\n') message.text.pop_back();
      lines_.push_back(std::move(message.text));
    }
    return lines_;
  }
  void Clear() {
    Lines();
    lines_.clear();
  }

 private:
  ProgressQueue queue_;
  std::vector<std::string> lines_;
};

}  // namespace wddesk::test
