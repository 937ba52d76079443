/*
 * Each line is cut into words, the first word picks an entry of the command table, and that
 * entry's argument list decides how the remaining words fill the command's fields. Nothing is run
 * or looked up in the scene here. Words carry their offsets because free text is copied from the
 * line as written, not joined from words. The first line that fails ends the parse, and the
 * commands before it stay in the output.
 */
#include "engine/driver/script.h"

#include <charconv>
#include <cmath>

#include "engine/driver/script_commands.h"

namespace engine {
namespace {

constexpr float kDefaultTimeout = 10;

struct Word {
  std::string text;
  bool quoted = false;
  std::size_t end = 0;  // offset just past the word in the line
};

// A quote opens a quoted word only at the word's start: a"b stays one word with its quote, while
// "a"b gives two words. Inside quotes \n becomes a line break, and a backslash before another
// character yields that character.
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

// A finite number: "nan" and "inf" are refused, a wait of either would never end.
bool Number(const std::string& s, float& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  // from_chars tells how far it read, so "5s" is refused for the letter left over, and "1e99" for
  // being out of a float's range.
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc{} && p == end && std::isfinite(out);
}

// The line as written from word `first` to word `last` (not included), trimmed.
std::string Span(std::string_view line, const std::vector<Word>& words, std::size_t first, std::size_t last) {
  // `first` must be at least 1: a word stores only its end, so the span starts where the word
  // before it stops. In `type A big  red`, words 2 to 4 give "big  red" with both spaces kept.
  const std::size_t start = words[first - 1].end;
  std::string_view rest = line.substr(start, words[last - 1].end - start);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.remove_suffix(1);
  return std::string(rest);
}

// Reads the words after the command into `c` by the command's arguments.
std::optional<std::string> ReadArgs(const ScriptCommandEntry& entry, std::string_view line,
                                    const std::vector<Word>& words, ScriptCommand& c) {
  std::size_t least = 0, most = 0;
  bool open = false;
  for (const ScriptArg a : entry.args) {
    const std::size_t n = a == ScriptArg::Point ? 2 : 1;
    if (a != ScriptArg::Timeout && a != ScriptArg::MaybePath) least += n;
    most += n;
    open |= a == ScriptArg::Text;
  }
  const std::size_t given = words.size() - 1;
  // This check keeps the reads of words[i] below in bounds. For a Path and a Timeout `least` is 1
  // and `most` is 2; a Text lifts the upper limit.
  if (given < least || (!open && given > most)) return "usage: " + Usage(entry);
  std::size_t i = 1;
  std::size_t end = words.size();
  int paths = 0;
  for (std::size_t k = 0; k < entry.args.size(); ++k) {
    const ScriptArg a = entry.args[k];
    const bool here = i < end;
    switch (a) {
      case ScriptArg::Seconds:
        if (!Number(words[i].text, c.seconds) || c.seconds < 0)
          return std::string(entry.name) + " needs a number of seconds";
        ++i;
        break;
      case ScriptArg::Timeout:
        c.seconds = kDefaultTimeout;
        if (here && (!Number(words[i].text, c.seconds) || c.seconds < 0))
          return std::string("the time-out must be a number");
        i += here;
        break;
      case ScriptArg::Path:
        (paths++ == 0 ? c.path : c.path2) = words[i++].text;
        break;
      case ScriptArg::MaybePath:
        if (here) c.path = words[i++].text;
        break;
      case ScriptArg::PageKey:
        c.path = words[i++].text;
        break;
      case ScriptArg::File:
        c.text = words[i++].text;
        break;
      case ScriptArg::Point:
        if (!Number(words[i].text, c.x) || !Number(words[i + 1].text, c.y))
          return std::string(entry.name) + " needs two numbers";
        i += 2;
        break;
      case ScriptArg::Text: {
        // A time-out after the text is its last word, when that is an unquoted number.
        float t = 0;
        const bool timeoutNext = k + 1 < entry.args.size() && entry.args[k + 1] == ScriptArg::Timeout;
        std::size_t last = end;
        // One word is always left for the text: `wait-log 5` awaits "5" for the default time,
        // `wait-log server up 2.5` awaits "server up" for 2.5 seconds, and in `wait-log level -1`
        // the negative number stays text.
        if (timeoutNext && end - i >= 2 && !words[end - 1].quoted && Number(words[end - 1].text, t) && t >= 0) --last;
        // A single word comes without its quotes and with its escapes resolved; several words keep
        // quotes and backslashes as typed.
        c.text = last == i + 1 ? words[i].text : Span(line, words, i, last);
        i = last;
        break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<ScriptError> ParseScript(std::string_view text, std::vector<ScriptCommand>& out) {
  int number = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // With no newline left the position goes one past the end; stopping at size() would read an
    // empty last line forever.
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;

    std::vector<Word> words;
    std::string error;
    if (!Split(line, words, error)) return ScriptError{number, error};
    const ScriptCommandEntry* entry = FindScriptCommand(words[0].text);
    if (!entry) return ScriptError{number, "unknown command \"" + words[0].text + "\""};
    ScriptCommand c;
    c.entry = entry;
    c.line = number;
    c.source = std::string(line.substr(first));
    if (auto why = ReadArgs(*entry, line, words, c)) return ScriptError{number, std::move(*why)};
    out.push_back(std::move(c));
  }
  return std::nullopt;
}

}  // namespace engine
