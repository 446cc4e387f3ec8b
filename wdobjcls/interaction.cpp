/*
 * Hands out the installed Interaction, or a shared console one when none is installed. The console
 * takes a prepared answer first, then asks stdin if allowed, then falls back on SafeAnswer.
 */
#include "interaction.h"

#include <cstdio>
#include <iostream>

namespace wdobjcls {
namespace {

ConsoleInteraction& Console() {
  static ConsoleInteraction console;
  return console;
}
// Not owned: whoever installs an object must keep it alive until another one or null is set.
Interaction* current = nullptr;

bool IsYes(std::string word) {
  // The cast to unsigned char is needed because tolower is undefined for negative values.
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word == "y" || word == "yes";
}

}  // namespace

ULONG SafeAnswer(Buttons buttons) {
  switch (buttons) {
    case Buttons::YesNo: return kAnswerNo;
    case Buttons::YesNoCancel:
    case Buttons::Cancel: return kAnswerCancel;
    case Buttons::Ok: return kAnswerOk;
  }
  return kAnswerCancel;
}

ULONG ConsoleInteraction::ShowMessage(const Message& message) {
  if (!message.caption.empty()) std::fprintf(stderr, "%s: ", message.caption.c_str());
  std::fprintf(stderr, "%s\n", message.text.c_str());
  bool question = message.buttons == Buttons::YesNo || message.buttons == Buttons::YesNoCancel;
  if (!answers.empty()) {
    // Taken for any box, plain OK messages included, and not checked against its buttons, so a
    // prepared list must count every message shown.
    ULONG answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  if (question && askOnStdin) {
    std::fprintf(stderr, "[y/N] ");
    std::string word;
    // Any other word, or the end of input, falls through to the safe answer, which for YesNoCancel
    // is Cancel and not No.
    if (std::getline(std::cin, word) && IsYes(word)) return kAnswerYes;
  }
  return SafeAnswer(message.buttons);
}

std::optional<std::string> ConsoleInteraction::ChooseSaveFile(const SaveDialog&) {
  if (saveFiles.empty()) return std::nullopt;
  std::string file = saveFiles.front();
  saveFiles.erase(saveFiles.begin());
  return file;
}

Interaction& CurrentInteraction() { return current ? *current : Console(); }
void SetInteraction(Interaction* interaction) { current = interaction; }

}  // namespace wdobjcls
