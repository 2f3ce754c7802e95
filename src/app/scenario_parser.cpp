// Reading a scenario: lines into words, `for` blocks unrolled, each line matched to its command and its
// arguments checked, before anything runs.
#include <algorithm>
#include <istream>
#include <map>
#include <set>

#include "app/game_app.h"
#include "app/scenario_command.h"
#include "services/device/quit_signal.h"

namespace vel {

namespace arg {

// Takes an inclusive range of argument counts. The usage text comes from s.command, so a step
// needs its command set before its parse function runs; Parser::step sees to that.
bool count(const Step& s, const Args& a, size_t lo, size_t hi, std::string& e) {
    if (a.size() >= lo && a.size() <= hi) return true;
    e = std::string("wrong number of arguments (usage: ") + s.command->name +
        (*s.command->syntax ? " " : "") + s.command->syntax + ")";
    return false;
}

bool real(const Token& t, double& out, std::string& e, const char* what) {
    // A quoted token is a text even when it looks like a number, so "5" in quotes is refused here
    // and in the integer and yes/no checks.
    if (!t.quoted && parseReal(t.text, out)) return true;
    e = std::string("needs ") + what + ", got " + quoteText(t.text);
    return false;
}

// The bound itself is accepted. When the number is too small, `out` already holds it, so callers
// must go by the result and not by `out`.
bool realAtLeast(const Token& t, double lo, double& out, std::string& e, const char* what) {
    if (!real(t, out, e, what)) return false;
    if (out >= lo) return true;
    e = std::string("needs ") + what + ", got " + t.text;
    return false;
}

// A malformed number and one outside lo..hi get the same message, so `what` should state the range
// wherever it matters.
bool integer(const Token& t, int64_t lo, int64_t hi, int64_t& out, std::string& e, const char* what) {
    if (!t.quoted && parseInteger(t.text, out, lo, hi)) return true;
    e = std::string("needs ") + what + ", got " + quoteText(t.text);
    return false;
}

bool int32(const Token& t, int64_t& out, std::string& e) {
    return integer(t, INT32_MIN, INT32_MAX, out, e, "a whole number (32-bit)");
}

bool yesNo(const Token& t, bool& out, std::string& e) {
    if (!t.quoted && parseYesNo(t.text, out)) return true;
    e = "needs yes or no, got " + quoteText(t.text);
    return false;
}

// Quoted words are welcome here, since a name may hold spaces. Only emptiness is checked: whether
// such an object exists is known when the step runs, in Runner::resolve.
bool name(const Token& t, std::string& out, std::string& e, const char* what) {
    if (t.text.empty()) {
        e = std::string("needs ") + what + ", got an empty text";
        return false;
    }
    out = t.text;
    return true;
}

// The first dot decides, and it needs something on both sides: "Door.open" passes, ".open" and
// "Door." do not. "A.b.c" passes too, with "b.c" left as the part after the dot.
bool dotted(const Token& t, std::string& out, std::string& e, const char* what) {
    const size_t dot = t.text.find('.');
    if (t.quoted || dot == std::string::npos || dot == 0 || dot + 1 == t.text.size()) {
        e = std::string("needs ") + what + ", got " + quoteText(t.text);
        return false;
    }
    out = t.text;
    return true;
}

// Runner::field parses the same path again and ignores the result, so a malformed path has to be
// refused here.
bool field(const Token& t, std::string& out, std::string& e) {
    if (!dotted(t, out, e, "COMPONENT.FIELD")) return false;
    FieldPath p;
    if (!parseFieldPath(std::string_view(out).substr(out.find('.') + 1), p)) {
        e = "malformed field " + quoteText(t.text) + " (FIELD or FIELD[INDEX])";
        return false;
    }
    return true;
}

namespace {
bool coordinate(const Token& t, bool allowStar, double& v, bool& any, std::string& e) {
    // For a star only `any` is set and `v` keeps its default; whoever reads the position must look
    // at the flag before the number.
    if (allowStar && !t.quoted && t.text == "*") {
        any = true;
        return true;
    }
    return real(t, v, e, allowStar ? "a coordinate or *" : "a coordinate");
}
}  // namespace

// Reads a position that begins at word `i` and tells in `used` how many words its form takes: "3
// 4" gives 2, "@Door 3 4" gives 3 with the anchor "Door". A quoted "@Door" is not an anchor and
// fails as a coordinate.
bool position(const Args& a, size_t i, bool allowStar, PositionArg& p, size_t& used, std::string& e) {
    p = PositionArg{};
    if (i < a.size() && !a[i].quoted && !a[i].text.empty() && a[i].text[0] == '@') {
        p.anchor = a[i].text.substr(1);
        if (p.anchor.empty()) {
            e = "@ needs an object name (@OBJ DX DY)";
            return false;
        }
        ++i;
        used = 3;
    } else {
        used = 2;
    }
    // `i` now stands at the first number, past any anchor, so this one test covers both numbers
    // before they are indexed.
    if (i + 1 >= a.size()) {
        e = p.anchor.empty() ? "needs a position X Y (or @OBJ DX DY)"
                             : "@" + p.anchor + " needs offsets DX DY";
        return false;
    }
    return coordinate(a[i], allowStar, p.x, p.anyX, e) && coordinate(a[i + 1], allowStar, p.y, p.anyY, e);
}

// Both spellings of cancelled are accepted. An unknown word leaves `out` as it was.
bool touchPhase(const std::string& w, TouchPhase& out) {
    if (w == "began")
        out = TouchPhase::Began;
    else if (w == "moved")
        out = TouchPhase::Moved;
    else if (w == "stationary")
        out = TouchPhase::Stationary;
    else if (w == "ended")
        out = TouchPhase::Ended;
    else if (w == "cancelled" || w == "canceled")
        out = TouchPhase::Canceled;
    else
        return false;
    return true;
}

bool nothing(Step& s, const Args& a, std::string& e) {
    return count(s, a, 0, 0, e);
}

// The && chain matters in this and the following parse functions: the count is checked first, so
// a[0] and a[1] exist when they are read, and `e` keeps the message of the first check that
// failed.
bool object(Step& s, const Args& a, std::string& e) {
    return count(s, a, 1, 1, e) && name(a[0], s.name, e, "an object");
}

bool objectYesNo(Step& s, const Args& a, std::string& e) {
    return count(s, a, 2, 2, e) && name(a[0], s.name, e, "an object") && yesNo(a[1], s.flag, e);
}

bool keyInt(Step& s, const Args& a, std::string& e) {
    return count(s, a, 2, 2, e) && name(a[0], s.name, e, "a key") && int32(a[1], s.integer, e);
}

// Everything after the field is the value, one word or many, kept as tokens so that the quoting of
// each word is still known when the step runs.
bool fieldValue(Step& s, const Args& a, std::string& e) {
    if (!count(s, a, 2, SIZE_MAX, e) || !field(a[0], s.name, e)) return false;
    s.value.assign(a.begin() + 1, a.end());
    return true;
}

bool seconds(Step& s, const Args& a, std::string& e) {
    // The slot must exist before the call below, which writes through a reference to numbers[0].
    s.numbers.resize(1);
    return count(s, a, 1, 1, e) && realAtLeast(a[0], 0, s.numbers[0], e, "seconds (0 or more)");
}

bool objectAt(Step& s, const Args& a, bool allowStar, std::string& e) {
    if (!count(s, a, 3, 4, e) || !name(a[0], s.name, e, "an object")) return false;
    size_t used = 0;
    // The first count allows both forms, and this one demands the exact length once the form is
    // known. "Door 1 2 3" has four words and gets past the first check, but without an anchor
    // `used` is 2, so three are required and it is refused.
    return position(a, 1, allowStar, s.position, used, e) && count(s, a, 1 + used, 1 + used, e);
}

}  // namespace arg

// Built once, on the first call. The order of the groups is the order in the help text and the
// order in which findCommand searches.
const std::vector<const Command*>& scenarioCommands() {
    static const std::vector<const Command*> all = [] {
        std::vector<const Command*> v;
        // The list stores addresses of the commands, and steps keep them too, so each group has to
        // refer to a table that lives on after this loop; `group` itself is gone after each pass.
        for (auto group : {controlCommands(), inputCommands(), objectCommands(), deviceCommands(),
                           expectationCommands(), outputCommands()})
            for (const Command& c : group) v.push_back(&c);
        return v;
    }();
    return all;
}

namespace {

// Quoted words get their quotes back, so a report shows the arguments as they could stand in a
// script.
std::string joinWords(const Args& a) {
    std::string r;
    for (size_t i = 0; i < a.size(); ++i) {
        if (i) r += ' ';
        r += a[i].quoted ? quoteText(a[i].text) : a[i].text;
    }
    return r;
}

// Finds the command at the start of a line; `nameWords` tells how many words its name took, so the
// arguments begin there. `words` must not be empty. Two-word names are tried first, otherwise a
// one-word command with the same first word would take the line and treat the second word as an
// argument.
const Command* findCommand(const Args& words, size_t& nameWords, std::string& error) {
    const std::string first = words[0].quoted ? std::string() : words[0].text;
    const auto& all = scenarioCommands();
    if (words.size() >= 2 && !words[1].quoted) {
        const std::string two = first + " " + words[1].text;
        for (const Command* c : all)
            if (two == c->name) return nameWords = 2, c;
    }
    for (const Command* c : all)
        if (first == c->name) return nameWords = 1, c;
    // A group word (expect, ads, dump) with an unknown second word.
    const std::string prefix = first + " ";
    // The prefix ends in a space, so only a whole group word gets this message: "expect" does,
    // while "exp" falls through to the plain unknown command.
    for (const Command* c : all)
        if (!first.empty() && std::string_view(c->name).starts_with(prefix)) {
            error = "unknown " + first + " command " +
                    quoteText(words.size() >= 2 ? first + " " + words[1].text : first);
            return nullptr;
        }
    error = "unknown command " + quoteText(words[0].text);
    return nullptr;
}

// One line of the file, split into words.
struct Line {
    // Counted from 1 with blank lines and comments included, so it matches what an editor shows.
    int number = 0;
    Args words;
    std::string error;  // the line cannot be split into words (then `words` is empty)
};

bool isKeyword(const Token& t, const char* word) {
    return !t.quoted && t.text == word;
}

// A loop variable: capitals, digits and underscores, starting with a capital.
bool isVariableName(std::string_view s) {
    // Besides checking loop heads, this decides what an unbound {...} means in substitute(): an
    // error if the inside looks like a variable, plain text if not.
    if (s.empty() || s[0] < 'A' || s[0] > 'Z') return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Reads the lines, unrolls `for` blocks and parses each resulting line into a step.
class Parser {
  public:
    explicit Parser(Script& script) : script_(script) {}

    // Collects all lines before any is parsed, because loop() has to look ahead for its end and
    // goes through the same body once for each row. Call it before parseAll().
    void read(std::istream& in) {
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            if (quitSignalled()) return interrupt();
            ++number;
            // The \r is in the set so that an empty line of a file with \r\n line ends still
            // counts as blank.
            const size_t first = text.find_first_not_of(" \t\r");
            if (first == std::string::npos || text[first] == '#') continue;  // blank or a comment
            Line line;
            line.number = number;
            if (!tokenizeLine(text, line.words, line.error)) line.words.clear();
            // A line that could not be split is kept with its error, which block() reports when it
            // gets there. Its empty word list makes the search for a matching end pass over it.
            if (!line.words.empty() || !line.error.empty()) lines_.push_back(std::move(line));
        }
    }

    void parseAll() {
        // From here on lines_ must not change: block() and loop() hold references into it while
        // they call each other.
        if (!script_.stopped) block(0, lines_.size(), false);
    }

  private:
    // Parses lines from `i` until an `end` (returned) or `stop`.
    size_t block(size_t i, size_t stop, bool inLoop) {
        while (i < stop && !tooMany_) {
            if (quitSignalled()) {
                interrupt();
                return stop;
            }
            const Line& line = lines_[i];
            if (!line.error.empty()) {
                // Errors do not end the parsing, so one attempt lists the problems of the whole
                // script.
                report(line.number, line.error);
                ++i;
                continue;
            }
            if (isKeyword(line.words[0], "end")) {
                if (inLoop && line.words.size() == 1) return i;
                report(line.number,
                       line.words.size() == 1 ? "end without a for" : "end takes nothing after it");
                ++i;
                continue;
            }
            if (isKeyword(line.words[0], "for")) {
                // The loop handles its whole body and returns the index just past its own end,
                // where this block goes on.
                i = loop(i, stop);
                continue;
            }
            // An open binding means the line is inside a loop; only such lines count towards the
            // cap.
            if (!bindings_.empty() && !countLine(line.number)) return stop;
            step(line);
            ++i;
        }
        return stop;
    }

    // `for VAR... in VALUE...` … `end`: the body once for each group of values, one value per variable.
    size_t loop(size_t at, size_t stop) {
        const Line& head = lines_[at];
        // The matching end, counting nested loops.
        size_t end = at + 1;
        // `depth` counts the inner loops still open. For the lines for, for, end, end, the second
        // for raises it to 1, the first end finds 1 and lowers it to 0, and the second end finds 0
        // and is the match.
        for (int depth = 0; end < stop; ++end) {
            const Args& w = lines_[end].words;
            if (w.empty()) continue;
            if (isKeyword(w[0], "for")) ++depth;
            if (isKeyword(w[0], "end") && w.size() == 1 && depth-- == 0) break;
        }
        if (end >= stop) {
            report(head.number, "for without an end");
            // Without an end nobody can tell where the body stops, so the rest of the enclosing
            // block is skipped.
            return stop;
        }
        std::vector<std::string> vars;
        size_t k = 1;
        for (; k < head.words.size() && !isKeyword(head.words[k], "in"); ++k)
            vars.push_back(head.words[k].text);
        // What follows "in". For "for A B in 1 2 3 4" k is 3 and the head has 8 words, so there
        // are 4 values and 2 rows; row 1 starts at word 3 + 1 + 1 * 2 = 6 and binds A to 3 and B
        // to 4.
        const size_t values = k < head.words.size() ? head.words.size() - k - 1 : 0;
        std::string error;
        if (vars.empty() || k == head.words.size())
            error = "usage: for VAR... in VALUE... (then the lines to repeat, then end)";
        for (const std::string& v : vars)
            if (error.empty() && !isVariableName(v))
                error = "a loop variable is written in capitals (A-Z, 0-9, _), got " + quoteText(v);
        // The test for an empty error must come first: with no variables an error is already set,
        // and the remainder by zero is never computed.
        if (error.empty() && (values == 0 || values % vars.size() != 0))
            error = std::to_string(values) + " values do not make rows of " + std::to_string(vars.size());
        if (!error.empty()) {
            report(head.number, "for: " + error);
            // The body is skipped along with a bad head, since its variables would have no values
            // and each use would add another error.
            return end + 1;
        }
        for (size_t row = 0; row < values / vars.size() && !tooMany_; ++row) {
            // Every row is work, with lines in it or none: empty nested loops multiply too.
            if (!countRow(head.number)) break;
            std::map<std::string, Token> frame;
            for (size_t v = 0; v < vars.size(); ++v)
                frame[vars[v]] = head.words[k + 1 + row * vars.size() + v];
            bindings_.push_back(std::move(frame));
            // The matching end is the stop index and so not part of the block.
            block(at + 1, end, true);
            bindings_.pop_back();
        }
        return end + 1;
    }

    // {VAR} in every word replaced by the innermost value bound to VAR.
    bool substitute(Args& words, std::string& error) const {
        // Outside loops braces have no meaning and words stay as written.
        if (bindings_.empty()) return true;
        for (Token& t : words) {
            std::string out;
            size_t i = 0;
            // `i` walks the old text while the result grows in `out`, so an inserted value is not
            // searched for braces again. With A bound to 7, "{A}x{b}" becomes "7x{b}": b is no
            // variable name and stays.
            while (i < t.text.size()) {
                const size_t open = t.text.find('{', i);
                const size_t close = open == std::string::npos ? open : t.text.find('}', open);
                if (close == std::string::npos) break;
                const std::string var = t.text.substr(open + 1, close - open - 1);
                out.append(t.text, i, open - i);
                i = close + 1;
                const Token* value = nullptr;
                // Searched from the innermost loop outwards, so an inner variable hides an outer
                // one of the same name.
                for (auto b = bindings_.rbegin(); b != bindings_.rend() && !value; ++b)
                    if (auto it = b->find(var); it != b->end()) value = &it->second;
                if (value) {
                    out += value->text;
                    // One quoted value makes the whole word quoted, so it stays a text and is not
                    // taken for a number or a keyword.
                    t.quoted = t.quoted || value->quoted;
                } else if (isVariableName(var)) {
                    error = "no loop variable " + var + " here";
                    return false;
                } else {
                    out.append(t.text, open, close + 1 - open);
                }
            }
            // The rest after the last pair of braces, or the whole word if it has none.
            out.append(t.text, i);
            t.text = std::move(out);
        }
        return true;
    }

    // Turns one line into a step: variables first, then the command, then its arguments.
    // Substitution comes before the lookup, so a variable may also stand for a command word.
    void step(const Line& line) {
        // A copy, because the line itself must keep its {VAR} for the next row of the loop.
        Args words = line.words;
        std::string error;
        if (!substitute(words, error)) return report(line.number, error);
        size_t nameWords = 0;
        const Command* cmd = findCommand(words, nameWords, error);
        if (!cmd) return report(line.number, error);
        Step step;
        step.line = line.number;
        step.command = cmd;
        step.args.assign(words.begin() + static_cast<std::ptrdiff_t>(nameWords), words.end());
        std::string label = cmd->name;
        // The names of expectations must start with "expect ", as that many characters are cut
        // off. Runner::check puts "expected " in front of the rest.
        if (cmd->expectation) label = label.substr(std::string_view("expect ").size());
        step.what = step.args.empty() ? label : label + " " + joinWords(step.args);
        if (!cmd->parse(step, step.args, error))
            return report(line.number, std::string(cmd->name) + ": " + error);
        script_.steps.push_back(std::move(step));
    }

    // One more line unrolled, or one more row of a loop begun; false (with the error) once all loops
    // together pass their cap. Nested loops multiply: a few lines can stand for more work and memory
    // than any machine has. (Lines outside loops are bounded by the file: a long recording has hundreds
    // of thousands.)
    bool countLine(int lineNumber) {
        // The count is raised before the test, so exactly kMaxLines lines pass and the next one is
        // refused.
        if (++unrolled_ <= kMaxLines) return true;
        return tooMuch(lineNumber,
                       "the for loops unroll to more than " + std::to_string(kMaxLines) + " lines");
    }
    bool countRow(int lineNumber) {
        if (++rows_ <= kMaxRows) return true;
        return tooMuch(lineNumber, "the for loops repeat more than " + std::to_string(kMaxRows) + " times");
    }
    bool tooMuch(int lineNumber, const std::string& what) {
        report(lineNumber, what + "; no scenario needs that many");
        // Ends block() and the row loop at every level, so the remaining rows of outer loops are
        // not tried either.
        tooMany_ = true;
        return false;
    }

    // A termination signal ends the reading: the script is not run.
    void interrupt() {
        script_.stopped = true;
        // `stopped` tells the caller why there is nothing to run; this flag makes the loops that
        // are still open return.
        tooMany_ = true;
    }

    // One error per line and message, however often a loop repeats the line.
    void report(int line, const std::string& message) {
        std::string e = script_.name + ":" + std::to_string(line) + ": " + message;
        // The whole text is compared, so a line repeated by a loop is listed again if a different
        // value changes its message.
        if (reported_.insert(e).second) script_.errors.push_back(std::move(e));
    }

    Script& script_;
    std::vector<Line> lines_;
    // One map for each loop now open, the innermost last.
    std::vector<std::map<std::string, Token>> bindings_;
    std::set<std::string> reported_;
    static constexpr size_t kMaxLines = 100000;  // lines and rows the loops unroll to, all loops together
    static constexpr size_t kMaxRows = 3 * kMaxLines;  // rows all loops run, with lines in them or none
    size_t unrolled_ = 0;
    size_t rows_ = 0;
    bool tooMany_ = false;
};

}  // namespace

const char* commandName(const Step& step) {
    return step.command ? step.command->name : "";
}

// Problems of the script come back in its `errors` and are not thrown. Check `errors` and
// `stopped` before running: `steps` holds the lines that did parse even when others failed.
Script parseScenario(std::istream& in, const std::string& name) {
    registerGame();  // scene names are checked against the registered scenes
    Script script;
    script.name = name;
    Parser parser(script);
    parser.read(in);
    parser.parseAll();
    return script;
}

std::string scenarioHelp() {
    std::string h = wrapText(
        "Scenario files: one command per line; blank lines and lines starting with # are ignored; a text "
        "with spaces is written in double quotes (\\\" and \\\\ inside; \\n, \\r, \\t and \\xHH for "
        "characters a line cannot hold). The whole file is checked before it runs.");
    h += '\n';
    // The entries come from the command tables, so a command added to a group shows up here
    // without further work.
    for (const Command* c : scenarioCommands())
        h += helpEntry(std::string("  ") + c->name + (*c->syntax ? " " : "") + c->syntax, c->help, 40);
    h += helpEntry("  for VAR... in VALUE...",
                   "repeats the lines up to the matching end once for each row of values (one value per "
                   "variable, in order); {VAR} in any word of those lines stands for the row's value. Loops "
                   "may nest. Variables are written in capitals",
                   40);
    h += '\n';
    h += wrapText(
        "OBJ: COMPONENT.FIELD (the object that field refers to; for a component, its entity), COMPONENT "
        "(that component's entity) or an entity name. A position X Y may be written @OBJ DX DY: that "
        "object's position plus the offsets (for touch: its point on the screen). Exit code 0 when every "
        "expectation held (or the script was stopped by SIGTERM, SIGINT or SIGHUP), 1 when one failed, 2 for "
        "an unusable script, 3 when the save folder is in use or unusable; the last line is N passed, M "
        "failed.");
    return h;
}

}  // namespace vel
