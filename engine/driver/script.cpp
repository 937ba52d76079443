/*
 * Turns a driver script into a list of commands, one per line. ParseScript cuts the text into
 * lines, Split breaks a line into words, and the first word selects the command and the checks on
 * its arguments. Free text goes through Rest, which keeps the spacing that splitting would lose.
 * Parsing stops at the first bad line and returns its number with a reason; commands from earlier
 * lines are then already in the output.
 */
#include "engine/driver/script.h"

#include <charconv>
#include <map>

namespace engine {
namespace {

// In seconds, for the waiting commands when the script gives no time-out.
constexpr float kDefaultTimeout = 10;

struct Word {
  std::string text;
  bool quoted = false;
  std::size_t end = 0;  // offset just past the word in the line
};

// A quote opens a quoted word only at the word's start, and its closing quote ends the word even
// without a space after it. An empty quoted text still counts as a word.
bool Split(std::string_view line, std::vector<Word>& words, std::string& error) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    Word w;
    if (line[i] == '"') {
      w.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          const char e = line[i++];
          // Backslash n becomes a line break; any other escaped character stands for itself, which
          // is how a quote or a backslash gets into a quoted text.
          w.text += e == 'n' ? '\n' : e;
        } else {
          w.text += c;
        }
      }
      if (!closed) {
        error = "a quoted text is not closed";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') w.text += line[i++];
    }
    w.end = i;
    words.push_back(std::move(w));
  }
  return true;
}

bool Number(const std::string& s, float& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  // The number must use up the whole word, so "1.5s" is refused.
  return ec == std::errc{} && p == end;
}

// The rest of the line from word `first` on: a quoted word as it is, else the raw text.
std::string Rest(std::string_view line, const std::vector<Word>& words, std::size_t first) {
  if (first >= words.size()) return {};
  // Only a quoted word that ends the line is returned with its escapes resolved. With more words
  // after it, the raw text is kept, including quotes and backslashes.
  if (words[first].quoted && first + 1 == words.size()) return words[first].text;
  // Starts after the previous word, not at the text of this one, so that an opening quote is not
  // lost.
  const std::size_t start = first == 0 ? 0 : words[first - 1].end;
  std::string_view rest = line.substr(start);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.remove_suffix(1);
  return std::string(rest);
}

}  // namespace

std::optional<ScriptError> ParseScript(std::string_view text, std::vector<ScriptCommand>& out) {
  using K = ScriptCommand::Kind;
  static const std::map<std::string, K, std::less<>> kinds = {
      {"wait", K::Wait},
      {"wait-for", K::WaitFor},
      {"wait-log", K::WaitLog},
      {"click", K::Click},
      {"click-at", K::ClickAt},
      {"drag", K::Drag},
      {"hover", K::Hover},
      {"type", K::Type},
      {"dump", K::Dump},
      {"shot", K::Shot},
      {"expect-text", K::ExpectText},
      {"expect-active", K::ExpectActive},
      {"expect-inactive", K::ExpectInactive},
      {"wait-file", K::WaitFile},
      {"expect-log-error", K::ExpectLogError},
      {"open", K::Open},
      {"drag-hold", K::DragHold},
      {"release", K::Release},
      {"quit", K::Quit},
  };
  int number = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // Going one past the end stops the loop after the last line, which need not end in a line
    // break.
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    // Counted before blank and comment lines are skipped, so reported numbers match the script.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = line.find_first_not_of(" \t");
    // A # starts a comment only as the first visible character; later in a line it is ordinary
    // text. Past this check the line has at least one word, so words[0] exists.
    if (first == std::string_view::npos || line[first] == '#') continue;

    std::vector<Word> words;
    std::string error;
    auto fail = [&](std::string why) { return ScriptError{number, std::move(why)}; };
    if (!Split(line, words, error)) return fail(error);
    auto kind = kinds.find(words[0].text);
    if (kind == kinds.end()) return fail("unknown command \"" + words[0].text + "\"");
    ScriptCommand c;
    c.kind = kind->second;
    c.line = number;
    c.source = std::string(line.substr(first));
    const std::size_t args = words.size() - 1;
    // Empty when the argument count fits. The cases below assign the result inside the condition
    // and return it when it holds an error.
    auto needs = [&](std::size_t min, std::size_t max, const char* usage) -> std::optional<ScriptError> {
      if (args < min || args > max) return fail(std::string("usage: ") + usage);
      return std::nullopt;
    };
    std::optional<ScriptError> bad;
    switch (c.kind) {
      case K::Wait:
        if ((bad = needs(1, 1, "wait SECONDS"))) return bad;
        if (!Number(words[1].text, c.seconds) || c.seconds < 0) return fail("wait needs a number of seconds");
        break;
      case K::WaitFor:
      case K::ExpectActive:
      case K::ExpectInactive:
      case K::Click:
      case K::Hover: {
        const bool timeout = c.kind == K::WaitFor;
        if ((bad = needs(1, timeout ? 2 : 1, timeout ? "wait-for PATH [TIMEOUT]" : "COMMAND PATH"))) return bad;
        c.path = words[1].text;
        c.seconds = kDefaultTimeout;
        // Two arguments can only occur for wait-for here, since the check above limits the others
        // to one.
        if (args == 2 && (!Number(words[2].text, c.seconds) || c.seconds < 0))
          return fail("the time-out must be a number");
        break;
      }
      case K::WaitLog: {
        if (args < 1) return fail("usage: wait-log TEXT [TIMEOUT]");
        c.seconds = kDefaultTimeout;
        std::size_t last = words.size();
        float t = 0;
        // A last word that is an unquoted number is the time-out, provided some text precedes it.
        // "wait-log ready in 5" waits 5 seconds for "ready in", but "wait-log 5" looks for the
        // text 5. Quoting the number keeps it part of the text.
        if (args >= 2 && !words.back().quoted && Number(words.back().text, t) && t >= 0) {
          c.seconds = t;
          --last;
        }
        if (last == 2) {
          c.text = words[1].text;
        } else {
          // The line is cut after the last text word, so the time-out does not end up in the text.
          c.text = Rest(line.substr(0, words[last - 1].end), words, 1);
        }
        break;
      }
      case K::ClickAt:
        if ((bad = needs(2, 2, "click-at X Y"))) return bad;
        if (!Number(words[1].text, c.x) || !Number(words[2].text, c.y)) return fail("click-at needs two numbers");
        break;
      case K::DragHold:
        if ((bad = needs(2, 2, "drag-hold PATH PATH"))) return bad;
        c.path = words[1].text;
        c.path2 = words[2].text;
        break;
      case K::Release:
        if ((bad = needs(0, 0, "release"))) return bad;
        break;
      case K::Drag:
        if ((bad = needs(2, 2, "drag PATH PATH"))) return bad;
        c.path = words[1].text;
        c.path2 = words[2].text;
        break;
      case K::Type:
      case K::ExpectText:
        if (args < 2) return fail(c.kind == K::Type ? "usage: type PATH TEXT" : "usage: expect-text PATH TEXT");
        c.path = words[1].text;
        // Taken from the raw line, so an unquoted text keeps its inner runs of spaces.
        c.text = Rest(line, words, 2);
        break;
      case K::Dump:
        if ((bad = needs(0, 1, "dump [PATH]"))) return bad;
        if (args == 1) c.path = words[1].text;
        break;
      case K::Shot:
        if ((bad = needs(1, 1, "shot FILE"))) return bad;
        c.text = words[1].text;
        break;
      case K::WaitFile:
        if ((bad = needs(1, 2, "wait-file FILE [TIMEOUT]"))) return bad;
        c.text = words[1].text;
        c.seconds = kDefaultTimeout;
        if (args == 2 && (!Number(words[2].text, c.seconds) || c.seconds < 0))
          return fail("the time-out must be a number");
        break;
      case K::ExpectLogError:
        if (args < 1) return fail("usage: expect-log-error TEXT");
        c.text = Rest(line, words, 1);
        break;
      case K::Open:
        if ((bad = needs(1, 1, "open PAGE_KEY"))) return bad;
        c.path = words[1].text;
        break;
      case K::Quit:
        if ((bad = needs(0, 0, "quit"))) return bad;
        break;
    }
    out.push_back(std::move(c));
  }
  return std::nullopt;
}

}  // namespace engine
