// The texts of the banner records in an action log file, in order.
#pragma once

#include <string>
#include <vector>

namespace wdobjed::test {

// Each banner is CR LF CR LF "**** <time stamp> ****" CR LF and its text.
inline std::vector<std::string> BannerTexts(const std::string& log) {
  std::vector<std::string> texts;
  size_t at = 0;
  while ((at = log.find("****\r\n", at)) != std::string::npos) {
    at += 6;
    const size_t end = log.find("\r\n\r\n**** ", at);
    texts.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end;
  }
  return texts;
}

}  // namespace wdobjed::test
