/*
 * Prints the command table as text for a terminal and as a manual page in roff. Both read the same
 * CommandSpec records, so a new command appears in each with no change here. Terminal text goes
 * through PrintWrapped, which folds it to a width, while manual text goes through Roff, which
 * escapes it and leaves line filling to the formatter. A newline in a command's details parts
 * paragraphs in both.
 */
#include "help.h"

#include <cstdint>
#include <string>

namespace tool {

namespace {

const char kExitText[] =
    "0 when every file was read (check: when no file has an error, nor with --strict a warning); "
    "1 when a file could not be read or written, or a check found an error; "
    "2 for a wrong command line or a plug-in that cannot be loaded.";

// A null value means the option takes no argument, and its label is the name alone.
std::string OptionLabel(const OptionSpec& o) {
  std::string label = o.name;
  if (o.value != nullptr) label += std::string(" ") + o.value;
  return label;
}

// Text wrapped to the width, each line indented (the first by `first`,
// when it continues a line already begun); paragraphs apart by a blank line.
void PrintWrapped(FILE* out, const std::string& text, size_t indent, size_t width = 78, size_t first = SIZE_MAX) {
  size_t at = 0;
  while (at < text.size()) {
    if (at != 0) std::fputc('\n', out);
    const size_t nl = text.find('\n', at);
    const std::string paragraph = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    at = nl == std::string::npos ? text.size() : nl + 1;
    std::string line;
    size_t p = 0;
    // The last word ends at the paragraph's size, which puts p one past it and ends the loop.
    while (p <= paragraph.size()) {
      size_t space = paragraph.find(' ', p);
      if (space == std::string::npos) space = paragraph.size();
      const std::string word = paragraph.substr(p, space - p);
      // The 1 is the space before the word: at indent 2, a line of 70 takes a word of 5 (78
      // columns) but not one of 6. A word too long for the width still goes on a line of its own,
      // unbroken.
      if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
        std::fprintf(out, "%*s%s\n", static_cast<int>(first != SIZE_MAX ? first : indent), "", line.c_str());
        first = SIZE_MAX;
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
      p = space + 1;
    }
    std::fprintf(out, "%*s%s\n", static_cast<int>(first != SIZE_MAX ? first : indent), "", line.c_str());
    first = SIZE_MAX;
  }
}

// Roff text: a leading dot or quote would be read as a request, and a
// backslash as an escape.
std::string Roff(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      // A bare hyphen may be set as a typographic one, which would spoil an option copied from the
      // page.
      out += "\\-";
    } else if ((c == '.' || c == '\'') && (i == 0 || text[i - 1] == '\n')) {
      // This escape has no width; it only keeps the dot or quote from being the line's first
      // character.
      out += "\\&";
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

void PrintVersion(FILE* out) { std::fprintf(out, "aviplug %s\n", AVIPLUG_TOOL_VERSION); }

void PrintUsage(FILE* out) {
  std::fputs("usage: aviplug COMMAND [ARGS]\n       aviplug help COMMAND | --version\n\ncommands:\n", out);
  for (const CommandSpec* c : Commands()) std::fprintf(out, "  %-9s %s\n", c->name, c->summary);
  std::fputs("\n'aviplug help COMMAND' (or 'aviplug COMMAND --help') shows a command's options.\n"
             "A FILE of - is standard input.\n\nexit status:\n", out);
  PrintWrapped(out, kExitText, 2);
}

void PrintCommandHelp(const CommandSpec& c, FILE* out) {
  std::fprintf(out, "usage: aviplug %s %s\n\n", c.name, c.synopsis);
  PrintWrapped(out, c.details, 0);
  if (!c.options.empty()) std::fputs("\noptions:\n", out);
  for (const OptionSpec& o : c.options) {
    const std::string label = OptionLabel(o);
    std::fprintf(out, "  %-22s", label.c_str());
    // The label column ends at 2 + 22 = 24; after a longer label the help starts on the next line,
    // at that same column.
    if (label.size() > 22) std::fprintf(out, "\n%24s", "");
    // The cursor already stands at column 24, so the first line gets no indent of its own.
    PrintWrapped(out, o.help, 24, 78, 0);
  }
  std::fputs("  --help, -h            show this help\n\nexample:\n", out);
  PrintWrapped(out, c.example, 2);
}

void PrintManPage(FILE* out) {
  std::fprintf(out, ".TH AVIPLUG 1 \"\" \"aviplug %s\" \"User Commands\"\n", AVIPLUG_TOOL_VERSION);
  std::fputs(".SH NAME\naviplug \\- inspect, check and extract AVI files through the aviplug plug-in\n"
             ".SH SYNOPSIS\n", out);
  for (const CommandSpec* c : Commands()) {
    std::fprintf(out, ".B aviplug %s\n%s\n.br\n", c->name, Roff(c->synopsis).c_str());
  }
  std::fputs(".SH DESCRIPTION\naviplug is a host on the command line: it loads the plug-in, finds it through its "
             "registration tables and drives it as a host does. A FILE of \\- is standard input.\n"
             ".SH COMMANDS\n", out);
  for (const CommandSpec* c : Commands()) {
    std::string details = Roff(c->details);
    // Runs after Roff, which would escape the dot of .PP. The replacement is 5 characters: a
    // newline at 10 becomes 10 to 14, and the search resumes at 15, past the newline just
    // inserted.
    for (size_t nl = details.find('\n'); nl != std::string::npos; nl = details.find('\n', nl + 5)) {
      details.replace(nl, 1, "\n.PP\n");
    }
    std::fprintf(out, ".SS %s\n%s\n", c->name, details.c_str());
    for (const OptionSpec& o : c->options) {
      std::fprintf(out, ".TP\n.B %s\n%s\n", Roff(OptionLabel(o)).c_str(), Roff(o.help).c_str());
    }
    std::fprintf(out, ".PP\nExample:\n.nf\n%s\n.fi\n", Roff(c->example).c_str());
  }
  std::fprintf(out, ".SH EXIT STATUS\n%s\n.SH SEE ALSO\nThe JSON schemas: docs/json.md.\n", Roff(kExitText).c_str());
}

}  // namespace tool
