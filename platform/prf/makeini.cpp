#include "makeini.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dos/error_names.h"
#include "dos/os2err.h"
#include "dos/paths.h"
#include "prf.h"

namespace os2::prf {

namespace {

struct Token {
  enum class Kind { Word, String, Unterminated };
  Kind kind;
  std::string text;
  int line;
};

class ScriptLexer {
 public:
  explicit ScriptLexer(std::string_view text) : text_(text) {}

  std::vector<Token> Tokens() {
    std::vector<Token> tokens;
    while (SkipBlanksAndComments()) {
      char c = text_[at_];
      if (c == '"') {
        tokens.push_back(String());
      } else if (c == '{' || c == '}') {
        tokens.push_back(Token{Token::Kind::Word, std::string(1, c), line_});
        ++at_;
      } else {
        tokens.push_back(Word());
      }
    }
    return tokens;
  }

 private:
  bool AtEnd() const { return at_ >= text_.size(); }
  bool Next(std::string_view what) const { return text_.substr(at_, what.size()) == what; }

  // False at the end of the text.
  bool SkipBlanksAndComments() {
    while (!AtEnd()) {
      char c = text_[at_];
      if (c == '\n') {
        ++line_;
        ++at_;
      } else if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
        ++at_;
      } else if (Next("/*")) {
        size_t end = text_.find("*/", at_ + 2);
        size_t stop = end == std::string_view::npos ? text_.size() : end + 2;
        for (size_t i = at_; i < stop; ++i) line_ += text_[i] == '\n';
        at_ = stop;
      } else if (Next("//")) {
        while (!AtEnd() && text_[at_] != '\n') ++at_;
      } else {
        return true;
      }
    }
    return false;
  }

  Token String() {
    Token token{Token::Kind::String, {}, line_};
    ++at_;  // the opening quote
    while (!AtEnd()) {
      char c = text_[at_];
      if (c == '\n') break;
      if (c == '"') {
        ++at_;
        return token;
      }
      if (c == '\\' && at_ + 1 < text_.size() && (text_[at_ + 1] == '\\' || text_[at_ + 1] == '"')) {
        token.text.push_back(text_[at_ + 1]);
        at_ += 2;
        continue;
      }
      token.text.push_back(c);
      ++at_;
    }
    token.kind = Token::Kind::Unterminated;
    return token;
  }

  Token Word() {
    Token token{Token::Kind::Word, {}, line_};
    while (!AtEnd()) {
      char c = text_[at_];
      if (std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == ',' || c == '{' || c == '}' ||
          Next("/*") || Next("//"))
        break;
      token.text.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
      ++at_;
    }
    return token;
  }

  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
};

// Walks the tokens of a script and writes its entries into a profile.
class ScriptRunner {
 public:
  ScriptRunner(HINI profile, std::string scriptName) : profile_(profile), scriptName_(std::move(scriptName)) {}

  bool Run(const std::vector<Token>& tokens) {
    tokens_ = &tokens;
    while (at_ < tokens.size()) Statement();
    if (inBlock_) Error(tokens.empty() ? 1 : tokens.back().line, "STRINGTABLE without END");
    return ok_;
  }

 private:
  const Token& Current() const { return (*tokens_)[at_]; }
  bool MoreOnLine(int line) const { return at_ < tokens_->size() && Current().line == line; }
  void SkipLine(int line) {
    while (MoreOnLine(line)) ++at_;
  }

  void Error(int line, const std::string& message) {
    std::fprintf(stderr, "makeini: %s(%d): %s\n", scriptName_.c_str(), line, message.c_str());
    ok_ = false;
  }

  void Statement() {
    const Token& token = Current();
    int line = token.line;
    if (token.kind == Token::Kind::Word) {
      Keyword(token.text, line);
      return;
    }
    if (!inBlock_) {
      Error(line, "entry outside a STRINGTABLE block");
      SkipLine(line);
      return;
    }
    Entry(line);
  }

  void Keyword(const std::string& word, int line) {
    ++at_;
    if (word == "CODEPAGE") {
      SkipLine(line);
    } else if (word == "STRINGTABLE" && !inBlock_) {
      replace_ = false;
      awaitingBegin_ = true;
      while (MoreOnLine(line)) {
        const Token& option = Current();
        if (option.kind == Token::Kind::Word && option.text == "REPLACEMODE") replace_ = true;
        else if (option.kind == Token::Kind::Word && option.text == "REPLACEMODEOFF") replace_ = false;
        else Error(line, "unknown STRINGTABLE option");
        ++at_;
      }
    } else if ((word == "BEGIN" || word == "{") && awaitingBegin_) {
      awaitingBegin_ = false;
      inBlock_ = true;
    } else if ((word == "END" || word == "}") && inBlock_) {
      inBlock_ = false;
    } else {
      Error(line, "unexpected " + word);
      SkipLine(line);
    }
  }

  void Entry(int line) {
    std::vector<std::string> strings;
    bool bad = false;
    while (MoreOnLine(line)) {
      const Token& token = Current();
      if (token.kind != Token::Kind::String) bad = true;
      strings.push_back(token.text);
      ++at_;
    }
    if (bad || strings.size() < 2 || strings.size() > 3) {
      Error(line, "expected \"application\" \"key\" \"value\" or \"application\" \"key\"");
      return;
    }
    const std::string& app = strings[0];
    const std::string& key = strings[1];
    if (strings.size() == 2) {
      PrfWriteProfileString(profile_, app.c_str(), key.c_str(), nullptr);
      return;
    }
    ULONG size = 0;
    if (!replace_ && PrfQueryProfileSize(profile_, app.c_str(), key.c_str(), &size)) return;
    if (!PrfWriteProfileString(profile_, app.c_str(), key.c_str(), strings[2].c_str()))
      Error(line, "cannot write " + app + " " + key);
  }

  HINI profile_;
  std::string scriptName_;
  const std::vector<Token>* tokens_ = nullptr;
  size_t at_ = 0;
  bool inBlock_ = false;
  bool awaitingBegin_ = false;
  bool replace_ = false;
  bool ok_ = true;
};

bool ReadScript(std::string_view scriptPath, std::string& text) {
  dos::ResolvedPath where;
  if (dos::ResolvePath(scriptPath, where) != NO_ERROR || !where.exists || where.isDirectory) return false;
  std::ifstream in(where.host, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  text = out.str();
  return true;
}

}  // namespace

int BuildProfileFromScript(std::string_view profilePath, std::string_view scriptPath) {
  std::string script;
  if (!ReadScript(scriptPath, script)) {
    std::fprintf(stderr, "makeini: cannot read %.*s\n", static_cast<int>(scriptPath.size()), scriptPath.data());
    return 1;
  }
  std::vector<Token> tokens = ScriptLexer(script).Tokens();
  std::string profileName(profilePath);
  HINI profile = PrfOpenProfile(0, profileName.c_str());
  if (!profile) {
    std::fprintf(stderr, "makeini: cannot open %s: %s\n", profileName.c_str(),
                 dos::DescribeError(WinGetLastError(0)).c_str());
    return 1;
  }
  bool ok = ScriptRunner(profile, std::string(scriptPath)).Run(tokens);
  for (const Token& token : tokens) {
    if (token.kind != Token::Kind::Unterminated) continue;
    // Reported by the runner as a bad entry already; name the cause too.
    std::fprintf(stderr, "makeini: %.*s(%d): string without closing quote\n", static_cast<int>(scriptPath.size()),
                 scriptPath.data(), token.line);
  }
  if (!PrfCloseProfile(profile)) {
    std::fprintf(stderr, "makeini: cannot write %s: %s\n", profileName.c_str(),
                 dos::DescribeError(WinGetLastError(0)).c_str());
    return 1;
  }
  return ok ? 0 : 1;
}

}  // namespace os2::prf
